// SRV queries on POSIX through libresolv. The res_n* calls on a resolver state of our own
// keep concurrent lookups on different threads apart.
#include "platform/posix_dns.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstring>
#include <utility>

namespace quillmere::platform {

namespace {

// A resolver state read from resolv.conf for one lookup, closed on every path out.
class Resolver {
 public:
  Resolver() {
    std::memset(&state_, 0, sizeof state_);
    ready_ = res_ninit(&state_) == 0;
  }
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  ~Resolver() {
    if (ready_) res_nclose(&state_);
  }
  bool ready() const { return ready_; }
  res_state get() { return &state_; }

 private:
  struct __res_state state_;
  bool ready_ = false;
};

// Big enough for any DNS message, so an answer that came over TCP is never cut short.
constexpr int AnswerBufferSize = 65535;

}  // namespace

bool querySrv(const std::string& name, std::vector<SrvAnswer>& answers) {
  answers.clear();
  Resolver resolver;
  if (!resolver.ready()) return false;

  std::vector<unsigned char> buffer(AnswerBufferSize);
  const int length =
      res_nquery(resolver.get(), name.c_str(), ns_c_in, ns_t_srv, buffer.data(), AnswerBufferSize);
  if (length <= 0 || length > AnswerBufferSize) return false;

  return parseSrvAnswers(buffer.data(), length, answers);
}

bool parseSrvAnswers(const unsigned char* message, int length, std::vector<SrvAnswer>& answers) {
  answers.clear();
  if (length <= 0) return false;
  ns_msg parsed;
  if (ns_initparse(message, length, &parsed) != 0) return false;
  const int count = ns_msg_count(parsed, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    if (ns_parserr(&parsed, ns_s_an, i, &record) != 0) break;
    // The answer section may also hold the CNAME chain that led to the records.
    if (ns_rr_type(record) != ns_t_srv || ns_rr_class(record) != ns_c_in) continue;
    const unsigned char* data = ns_rr_rdata(record);
    if (ns_rr_rdlen(record) < 7) continue;
    SrvAnswer answer;
    answer.priority = static_cast<std::uint16_t>(ns_get16(data));
    answer.weight = static_cast<std::uint16_t>(ns_get16(data + 2));
    answer.port = static_cast<std::uint16_t>(ns_get16(data + 4));
    char target[NS_MAXDNAME];
    if (dn_expand(ns_msg_base(parsed), ns_msg_end(parsed), data + 6, target, sizeof target) < 0)
      continue;
    answer.target = target;
    // The root name "." means the service is not offered there; it becomes an empty target.
    while (!answer.target.empty() && answer.target.back() == '.') answer.target.pop_back();
    answers.push_back(std::move(answer));
  }
  return !answers.empty();
}

}  // namespace quillmere::platform
