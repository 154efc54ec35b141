#include "vault/connect_exchange.h"

#include "core/json_file.h"
#include "platform/platform.h"
#include "vault/app_binding.h"
#include "vault/data_root.h"

namespace quillmere {

namespace {

std::string connectFolder() {
  const std::string folder = dataRoot() + "/connect";
  platform::createFolders(folder);
  return folder;
}

}  // namespace

std::string writeConnectRequest() {
  const std::string folder = connectFolder();
  const std::string id = newVaultId();
  const AppBinding& binding = appBinding();
  Json request = {{"id", id},
                  {"app", binding.app_name},
                  {"instance", binding.instance},
                  {"ts", platform::unixTimeSeconds()}};
  // Written whole or not at all, so Kivo never reads half a request.
  if (!platform::writeFileAtomic(folder + "/" + id + ".req.json", jsonText(request, 2),
                                 {.text = true, .secret = false}))
    return {};
  return id;
}

ConnectReply pollConnectReply(const std::string& requestId) {
  bool unparsed = false;
  return pollConnectReply(requestId, unparsed);
}

ConnectReply pollConnectReply(const std::string& requestId, bool& unparsed) {
  unparsed = false;
  if (requestId.empty()) return ConnectReply::Denied;
  // The id is ours, but it still names a file: refuse anything that is not an id.
  if (!isUsableWalletId(requestId)) return ConnectReply::Denied;
  const std::string path = connectFolder() + "/" + requestId + ".rep.json";
  if (!platform::pathExists(path)) return ConnectReply::Pending;
  std::string text;
  if (!platform::readFile(path, text)) return ConnectReply::Denied;
  Json reply = parseFirstJsonValue(text);
  unparsed = reply.is_discarded();
  if (!reply.is_object()) return ConnectReply::Denied;
  auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) return ConnectReply::Denied;
  auto walletId = reply.find("wallet_id");
  if (walletId != reply.end()) {
    if (!walletId->is_string()) return ConnectReply::Denied;
    // An id that cannot name a folder counts as no id: the approval stands, the binding
    // stays as it was.
    bindWallet(walletId->get<std::string>());
  }
  return ConnectReply::Approved;
}

}  // namespace quillmere
