// SRV queries on Windows through dnsapi.dll, loaded when a query is made so that the program
// starts without it, and from System32 only: a dnsapi.dll beside the program is never taken.
#include <windows.h>
#include <windns.h>

#include <string>

#include "platform/platform.h"

namespace quillmere::platform {

namespace {

using DnsQueryA = DNS_STATUS(WINAPI*)(PCSTR, WORD, DWORD, PVOID, PDNS_RECORDA*, PVOID*);
using DnsRecordListFreeFn = VOID(WINAPI*)(PDNS_RECORDA, DNS_FREE_TYPE);

constexpr WORD SrvType = 33;
constexpr DWORD AnswerSection = 1;

class DnsLibrary {
 public:
  DnsLibrary() : module_(LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    if (!module_) return;
    query_ = reinterpret_cast<DnsQueryA>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DnsQuery_A")));
    free_ = reinterpret_cast<DnsRecordListFreeFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DnsRecordListFree")));
  }
  DnsLibrary(const DnsLibrary&) = delete;
  DnsLibrary& operator=(const DnsLibrary&) = delete;
  ~DnsLibrary() {
    if (module_) FreeLibrary(module_);
  }
  bool ready() const { return query_ && free_; }
  DnsQueryA query() const { return query_; }
  DnsRecordListFreeFn free() const { return free_; }

 private:
  HMODULE module_ = nullptr;
  DnsQueryA query_ = nullptr;
  DnsRecordListFreeFn free_ = nullptr;
};

}  // namespace

bool querySrv(const std::string& name, std::vector<SrvAnswer>& answers) {
  answers.clear();
  // The query name goes out as ASCII: anything else cannot be a name the program looks up.
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c < 0x21 || c > 0x7e) return false;
  DnsLibrary library;
  if (!library.ready()) return false;
  PDNS_RECORDA records = nullptr;
  const DNS_STATUS status =
      library.query()(name.c_str(), SrvType, 0, nullptr, &records, nullptr);
  if (status != 0) {
    if (records) library.free()(records, DnsFreeRecordList);
    return false;
  }
  // The list also carries the additional section (the targets' addresses, OPT): only the
  // answer section's SRV records count, in the order given.
  for (PDNS_RECORDA record = records; record; record = record->pNext) {
    if (record->wType != SrvType || record->Flags.S.Section != AnswerSection) continue;
    const DNS_SRV_DATAA& srv = record->Data.SRV;
    SrvAnswer answer;
    answer.priority = srv.wPriority;
    answer.weight = srv.wWeight;
    answer.port = srv.wPort;
    if (srv.pNameTarget) answer.target = srv.pNameTarget;
    while (!answer.target.empty() && answer.target.back() == '.') answer.target.pop_back();
    answers.push_back(std::move(answer));
  }
  if (records) library.free()(records, DnsFreeRecordList);
  return !answers.empty();
}

}  // namespace quillmere::platform
