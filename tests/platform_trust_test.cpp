// The system's root certificates as the TLS setup receives them: each one whole, as DER.
// (POSIX hands none over: OpenSSL reads the system's CA file itself.)
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

TEST(SystemRootsTest, EachIsOneWholeDerCertificate) {
  const std::vector<std::string> roots = platform::systemRootCertificates();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(roots[i].data());
    const unsigned char* next = bytes;
    X509* certificate = d2i_X509(nullptr, &next, static_cast<long>(roots[i].size()));
    EXPECT_NE(certificate, nullptr) << "root " << i;
    EXPECT_EQ(static_cast<std::size_t>(next - bytes), roots[i].size()) << "root " << i;
    X509_free(certificate);
  }
  // Read afresh each time, the same store gives the same certificates.
  EXPECT_EQ(platform::systemRootCertificates(), roots);
}

}  // namespace
}  // namespace quillmere
