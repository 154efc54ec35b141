// The system's store of refused certificates, for the trust tests: where the system decides
// trust (Windows), a certificate put there must be refused even when a trusted root issued
// it or it is a trusted root itself.
#pragma once

#include <string>

namespace quillmere::test {

// Puts the certificate of a PEM file into the current user's "Disallowed" store for the life
// of the object and takes it out again at the end. Where there is no such store, nothing
// happens and active() is false.
class DistrustedCertificate {
 public:
  explicit DistrustedCertificate(const std::string& pemPath);
  ~DistrustedCertificate();
  DistrustedCertificate(const DistrustedCertificate&) = delete;
  DistrustedCertificate& operator=(const DistrustedCertificate&) = delete;

  bool active() const { return active_; }
  // Why the certificate could not be put there.
  const std::string& error() const { return error_; }

 private:
  std::string der_;
  std::string error_;
  bool active_ = false;
};

// True where such a store exists.
bool systemHasDisallowedStore();

}  // namespace quillmere::test
