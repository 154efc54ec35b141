// The local record of verified names: any file reads as a list, and recording and removing
// a name on top of it never crash.
#include "fuzz_support.h"
#include "paymail/payname_record.h"

using namespace quillmere;

namespace {
constexpr const char* Key = "02ded4e1e697bc768d79dd3f5c95cd56f332fdcf483c2a36933ba6c81d29bcf8b4";
constexpr const char* Address = "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf";
std::string recordFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryDataRoot();
  recordFile = paynameRecordPath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::writeBytes(recordFile, data, size);
  QUILLMERE_FUZZ_CHECK(loadPaynames().is_array());
  paynamesOf(Key, Address);
  keepPayname("bob", "shop.test", Key, Address);
  paynamesOf(Key, Address);
  removePayname("bob@shop.test");
  return 0;
}
