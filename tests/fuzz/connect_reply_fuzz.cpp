// Kivo's answer to a connect request: one of three states, and a binding only ever to a
// wallet id that can name a folder.
#include <mutex>

#include "fuzz_support.h"
#include "vault/app_binding.h"
#include "vault/connect_exchange.h"
#include "vault/data_root.h"
#include "vault/wallet_mutex.h"

using namespace quillmere;

namespace {
constexpr const char* RequestId = "1734000000000";
std::string replyFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  replyFile = fuzz::useTemporaryDataRoot() + "/connect/" + RequestId + ".rep.json";
  initAppBinding("/opt/quillmere", "Quillmere");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bindWallet("5");
  fuzz::writeBytes(replyFile, data, size);
  const ConnectReply status = pollConnectReply(RequestId);
  QUILLMERE_FUZZ_CHECK(status == ConnectReply::Approved || status == ConnectReply::Denied ||
                       status == ConnectReply::Pending);
  const std::string bound = boundWalletId();
  QUILLMERE_FUZZ_CHECK(isUsableWalletId(bound));
  QUILLMERE_FUZZ_CHECK(status == ConnectReply::Approved || bound == "5");
  return 0;
}
