// A TCP listener on port 443 of an address that never accepts: the kernel completes the
// handshake, but a TLS handshake never gets an answer, so only a client's connect time-out
// ends its wait.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere::test {

class SilentListener {
 public:
  explicit SilentListener(const std::string& address);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool ok() const { return ok_; }

 private:
  std::intptr_t socket_ = -1;
  bool ok_ = false;
};

}  // namespace quillmere::test
