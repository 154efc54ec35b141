#include "vault/vault_registry.h"

#include "platform/platform.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"

namespace quillmere {

namespace {

std::string registryPath() { return dataRoot() + "/wallets.json"; }

// Reads the registry and says whether writing it back keeps what the file held. A file that
// exists but cannot be read, is blank, is not an object, or whose "wallets" is not an array
// is kept: rewriting it from the empty registry that it reads as would destroy Kivo's
// wallet list.
bool loadRegistry(Json& registry) {
  SharedJsonFile file = readSharedJsonFile(registryPath());
  bool mayRewrite = file.mayRewrite();
  registry = std::move(file.document);
  auto wallets = registry.find("wallets");
  if (wallets == registry.end()) {
    registry["wallets"] = Json::array();
  } else if (!wallets->is_array()) {
    *wallets = Json::array();
    mayRewrite = false;
  }
  return mayRewrite;
}

std::string textMember(const Json& object, const char* name) {
  auto it = object.find(name);
  return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

}  // namespace

Json readVaultRegistry() {
  Json registry;
  loadRegistry(registry);
  return registry;
}

bool writeVaultRegistry(const Json& registry) {
  dataRoot();
  return platform::writeFileAtomic(registryPath(), jsonText(registry, 2) + "\n",
                                   {.text = true, .secret = false});
}

void migrateSingleWallet() {
  const std::string root = dataRoot();
  const std::string older = root + "/orbisdale_kivo.json";
  if (!platform::pathExists(older)) return;
  Json registry;
  if (!loadRegistry(registry)) return;
  if (!registry["wallets"].empty()) return;

  const std::string id = newVaultId();
  const std::string folder = root + "/wallets/" + id;
  platform::createFolders(folder);
  const std::string target = folder + "/wallet.json";
  bool moved = platform::moveFileReplacing(older, target);
  if (!moved && platform::copyFileReplacing(older, target)) {
    platform::removeFile(older);
    moved = true;
  }
  // Registering a wallet whose file did not arrive would leave an entry that never loads
  // and the older file stranded behind a non-empty registry; try again at the next start.
  if (!moved) return;

  registry["wallets"].push_back({{"id", id}, {"name", "Wallet 1"}});
  registry["active"] = id;
  // Without the registry entry Kivo would not know the moved wallet: put the file back.
  if (!writeVaultRegistry(registry)) platform::moveFileReplacing(target, older);
}

void setWalletName(const std::string& walletId, const std::string& name) {
  if (walletId.empty() || name.empty()) return;
  VaultLockGuard guard;
  Json registry;
  if (!loadRegistry(registry)) return;
  for (Json& entry : registry["wallets"]) {
    if (entry.is_object() && textMember(entry, "id") == walletId) entry["name"] = name;
  }
  writeVaultRegistry(registry);
}

}  // namespace quillmere
