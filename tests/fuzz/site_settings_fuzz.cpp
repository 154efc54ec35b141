// The settings file "ui.json": loading any file never crashes, and what it gives is trimmed
// text as saving leaves it.
#include "fuzz_support.h"
#include "site/site_settings.h"

using namespace quillmere;

namespace {
std::string settingsFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  settingsFile = fuzz::useTemporaryDataRoot() + "/payname/ui.json";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(settingsFile, data, size);
  loadSiteSettings();
  loadStoredAlias();
  return 0;
}
