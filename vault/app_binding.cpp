#include "vault/app_binding.h"

#include "core/json_file.h"
#include "platform/platform.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"
#include "vault/wallet_mutex.h"

namespace quillmere {

namespace {

// The wallet id a parsed bind file or registry entry carries: text of "wallet_id" (or the
// given member) when it is a string and usable as a path piece, else empty.
std::string walletIdMember(const Json& value, const char* member) {
  if (!value.is_object()) return {};
  auto it = value.find(member);
  if (it == value.end() || !it->is_string()) return {};
  std::string id = it->get<std::string>();
  return isUsableWalletId(id) ? id : std::string();
}

bool writeBindFile(const AppBinding& binding) {
  Json doc = {{"app", binding.app_name},
              {"instance", binding.instance},
              {"wallet_id", binding.bound_wallet_id}};
  return platform::writeFileAtomic(bindFilePath(), jsonText(doc, 2),
                                   {.text = true, .secret = false});
}

}  // namespace

AppBinding& appBinding() {
  // Never destroyed: a worker may still read it while the process ends.
  static AppBinding& binding = *new AppBinding;
  return binding;
}

void initAppBinding(const std::string& instance, const std::string& appName) {
  VaultLockGuard guard;
  AppBinding& binding = appBinding();
  binding.app_name = appName;
  binding.instance = instance;
  migrateSingleWallet();
  binding.bound_wallet_id = bindFileWalletId();
  if (!binding.bound_wallet_id.empty()) return;
  Json registry = readVaultRegistry();
  const Json& wallets = registry["wallets"];
  if (wallets.size() != 1) return;
  binding.bound_wallet_id = walletIdMember(wallets[0], "id");
  // Without the file the binding lasts for this run only; the next start finds the only
  // wallet again and retries.
  if (!binding.bound_wallet_id.empty()) writeBindFile(binding);
}

std::string bindFilePath() {
  const std::string folder = dataRoot() + "/binds";
  platform::createFolders(folder);
  return folder + "/" + instanceKey(appBinding().instance) + ".json";
}

std::string bindFileWalletId() { return walletIdMember(readJsonFile(bindFilePath()), "wallet_id"); }

bool bindWallet(const std::string& walletId) {
  if (!isUsableWalletId(walletId)) return false;
  AppBinding copy;
  {
    std::lock_guard lock(walletMutex());
    appBinding().bound_wallet_id = walletId;
    copy = appBinding();
  }
  return writeBindFile(copy);
}

bool clearBinding() {
  const std::string path = bindFilePath();
  const bool cleared = platform::removeFile(path) || !platform::pathExists(path);
  appBinding().bound_wallet_id.clear();
  return cleared;
}

std::string boundWalletId() {
  std::lock_guard lock(walletMutex());
  return appBinding().bound_wallet_id;
}

std::string boundWalletFile() {
  std::string id = boundWalletId();
  if (!isUsableWalletId(id)) return {};
  return dataRoot() + "/wallets/" + id + "/wallet.json";
}

}  // namespace quillmere
