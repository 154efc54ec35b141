// Loads dnsapi.dll the ways the program does, for the library search tests, which put a
// planted dnsapi.dll beside this program:
//
//   library_search_probe plain        a plain LoadLibraryW, as before the search was narrowed
//   library_search_probe query        an SRV query, the program's own load of dnsapi.dll
//   library_search_probe restricted   the search narrowed as at the program's start, then
//                                     the query and a plain LoadLibraryW as a library might
//
// Exits 0 when every step ran (whatever DLL it got), 2 when the narrowing was refused.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "restricted" && !quillmere::platform::restrictLibrarySearch()) return 2;
  if (mode == "query" || mode == "restricted") {
    std::vector<quillmere::platform::SrvAnswer> answers;
    quillmere::platform::querySrv("_bsvalias._tcp.shop.test", answers);
  }
  if (mode == "plain" || mode == "restricted") {
    if (HMODULE module = LoadLibraryW(L"dnsapi.dll")) FreeLibrary(module);
  }
  return mode == "plain" || mode == "query" || mode == "restricted" ? 0 : 1;
}
