/*
 * Without a store, construction just records the reason, active() stays false and destruction does
 * nothing.
 */
#include "system_distrust.h"

namespace quillmere::test {

DistrustedCertificate::DistrustedCertificate(const std::string&) : error_("no Disallowed store") {}
DistrustedCertificate::~DistrustedCertificate() = default;
bool systemHasDisallowedStore() {
  return false;
}

}  // namespace quillmere::test
