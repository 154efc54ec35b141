// The one form of the site address that the program talks to.
#pragma once

#include <string>

namespace quillmere {

struct SiteUrl {
  // "https://" + host + path: no trailing "/", no query, no fragment. The REST routes are
  // appended to it.
  std::string base;
  // ASCII letters lower-cased, no port.
  std::string host;
  // False when the address was refused; base and host are then empty.
  bool ok = false;
};

// Accepts a bare host, a host with a path, or an https URL, on port 443 only. Refuses plain
// http, other ports, user-info and empty hosts. A host without a "." is accepted here; callers
// that need a real domain check for one themselves.
SiteUrl normaliseSite(std::string site);

}  // namespace quillmere
