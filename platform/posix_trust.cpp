#include "platform/platform.h"

namespace quillmere::platform {

std::vector<std::string> systemRootCertificates() { return {}; }

}  // namespace quillmere::platform
