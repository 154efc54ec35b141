#include "vault/house_registry.h"

#include "core/ascii_text.h"
#include "platform/platform.h"
#include "quillmere/build_config.h"
#include "vault/data_root.h"

namespace quillmere {

namespace {

constexpr const char* WriteFailed = "could not write paymail registry";

// Members are read only as text: any other JSON type counts as absent.
std::string textMember(const Json& object, const char* name) {
  auto it = object.find(name);
  return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

bool ownedBy(const Json& entry, const std::string& lowerKey) {
  return entry.is_object() && toLowerAscii(textMember(entry, "pubkey")) == lowerKey;
}

// "ord" is text that others keep for the owner. One shaped like an address is superseded
// once the wallet reports its real ordinals address.
bool hasAddressShape(std::string_view text) {
  return text.size() >= 26 && text.size() <= 35 && text.front() == '1' &&
         text.find('_') == std::string_view::npos;
}

// A member that is missing can be created, but one of another type may hold data in a
// layout this program does not know; replacing it would lose that.
bool objectOrAbsent(const Json& document, const char* name) {
  auto it = document.find(name);
  return it == document.end() || it->is_object();
}

Json parsedObject(const std::string& text) {
  Json value = parseFirstJsonValue(text);
  return value.is_object() ? value : Json::object();
}

// The first non-empty text member among the identity's entries, in name order.
std::string firstOfIdentity(const Json& names, const std::string& lowerKey, const char* name) {
  for (const Json& entry : names) {
    if (!ownedBy(entry, lowerKey)) continue;
    std::string text = textMember(entry, name);
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

std::recursive_mutex& houseRegistryMutex() {
  // Never destroyed: a worker may still hold it while the process ends.
  static std::recursive_mutex& mutex = *new std::recursive_mutex;
  return mutex;
}

std::string houseRegistryPath() {
  return dataRoot() + "/orbisdale_paymail.json";
}

HouseRegistry loadHouseRegistry() {
  HouseRegistry registry;
  // A blank file holds nothing to lose, so it may be rewritten like a missing one.
  SharedJsonFile file = readSharedJsonFile(houseRegistryPath(), {.blankIsEmpty = true});
  if (file.state == SharedFileState::Read || file.state == SharedFileState::Damaged) {
    registry.document = std::move(file.document);
    registry.writable = file.mayRewrite();
    return registry;
  }

  // Missing or unreadable: the older location's names are read all the same.
  const bool fileThere = file.state == SharedFileState::Unreadable;
  if (fileThere) registry.writable = false;
  std::string text;
  if (!platform::readFile(std::string(OlderHouseRegistryPath), text)) return registry;
  registry.document = parsedObject(text);
  // Copied on every operation until the data root's file exists; never over a file that
  // is there but unreadable.
  if (!fileThere) saveHouseRegistry(registry);
  return registry;
}

bool saveHouseRegistry(const HouseRegistry& registry) {
  if (!registry.writable) return false;
  // Kivo keeps this file open at times and rewrites it in place.
  return platform::writeFileAtomic(houseRegistryPath(), jsonText(registry.document, 2),
                                   {.text = true, .secret = false, .inPlaceFallback = true});
}

std::string normaliseHouseLabel(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == '@' || text[begin] == '$' || text[begin] == ' '))
    ++begin;
  std::size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  std::string_view rest = text.substr(begin, end - begin);
  rest = rest.substr(0, rest.find('@'));

  std::string label;
  label.reserve(rest.size());
  for (char c : rest) {
    c = toLowerAscii(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')
      label += c;
  }
  return label;
}

std::optional<std::size_t> houseLabelQuota(std::string_view role) {
  const std::string lower = toLowerAscii(role);
  if (lower == "architect") return std::nullopt;
  if (lower == "dev") return 20;
  return 10;
}

std::string labelForIdentity(const std::string& identityPubkey) {
  const std::string key = toLowerAscii(identityPubkey);
  if (key.empty()) return {};
  std::lock_guard lock(houseRegistryMutex());
  const HouseRegistry registry = loadHouseRegistry();
  auto names = registry.document.find("names");
  if (names == registry.document.end() || !names->is_object()) return {};

  const std::string self = normaliseHouseLabel(textMember(registry.document, "self"));
  if (!self.empty()) {
    auto entry = names->find(self);
    if (entry != names->end() && ownedBy(*entry, key)) return self;
  }

  std::string best;
  for (auto it = names->begin(); it != names->end(); ++it) {
    if (!ownedBy(it.value(), key)) continue;
    std::string label = normaliseHouseLabel(it.key());
    if (!label.empty() && (best.empty() || label < best)) best = std::move(label);
  }
  return best;
}

std::string claimHouseLabel(const std::string& label, const std::string& identityPubkey,
                            const std::string& paymentAddress) {
  const std::string name = normaliseHouseLabel(label);
  if (name.empty()) return "need a paymail name (letters, numbers, _ - .)";
  if (identityPubkey.empty()) return "no Kivo identity pubkey";
  const std::string key = toLowerAscii(identityPubkey);

  std::lock_guard lock(houseRegistryMutex());
  HouseRegistry registry = loadHouseRegistry();
  Json& document = registry.document;
  if (!objectOrAbsent(document, "names")) return WriteFailed;
  Json& names = document["names"];
  if (names.is_null()) names = Json::object();

  const Json* existing = nullptr;
  if (auto it = names.find(name); it != names.end() && it->is_object()) existing = &*it;
  if (existing) {
    const std::string owner = toLowerAscii(textMember(*existing, "pubkey"));
    if (!owner.empty() && owner != key)
      return name + "@" + std::string(HouseDomain) + " is already taken";
  } else if (auto quota = houseLabelQuota(textMember(document, "host_role"))) {
    const auto held = static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [&](const Json& entry) { return ownedBy(entry, key); }));
    if (held >= *quota)
      return "paymail quota reached (" + std::to_string(*quota) + " free labels per identity)";
  }

  Json entry = Json::object();
  entry["pubkey"] = identityPubkey;
  if (!paymentAddress.empty()) entry["address"] = paymentAddress;

  std::string ord = existing ? textMember(*existing, "ord") : std::string();
  if (ord.empty()) ord = firstOfIdentity(names, key, "ord");
  if (!ord.empty()) entry["ord"] = ord;

  std::string avatar = existing ? textMember(*existing, "avatar") : std::string();
  if (avatar.empty()) {
    auto avatars = document.find("avatars");
    if (avatars != document.end() && avatars->is_object())
      avatar = textMember(*avatars, key.c_str());
  }
  if (avatar.empty()) avatar = firstOfIdentity(names, key, "avatar");
  if (!avatar.empty()) entry["avatar"] = avatar;

  // The old entry goes as a whole: what is not carried above (its "ordAddress", say)
  // belonged to the wallet that held it before.
  names[name] = std::move(entry);
  document["self"] = name;
  return saveHouseRegistry(registry) ? std::string() : WriteFailed;
}

void setOrdAddress(const std::string& identityPubkey, const std::string& ordAddress) {
  const std::string key = toLowerAscii(identityPubkey);
  if (key.empty() || !hasAddressShape(ordAddress)) return;
  std::lock_guard lock(houseRegistryMutex());
  HouseRegistry registry = loadHouseRegistry();
  auto names = registry.document.find("names");
  if (names == registry.document.end() || !names->is_object()) return;

  bool changed = false;
  for (Json& entry : *names) {
    if (!ownedBy(entry, key) || textMember(entry, "ordAddress") == ordAddress) continue;
    entry["ordAddress"] = ordAddress;
    if (hasAddressShape(textMember(entry, "ord"))) entry.erase("ord");
    changed = true;
  }
  if (changed) saveHouseRegistry(registry);
}

std::string syncAvatar(const std::string& identityPubkey, const std::string& avatar) {
  const std::string key = toLowerAscii(identityPubkey);
  if (key.empty()) return "no identity pubkey";
  std::lock_guard lock(houseRegistryMutex());
  HouseRegistry registry = loadHouseRegistry();
  Json& document = registry.document;
  if (!objectOrAbsent(document, "names") || !objectOrAbsent(document, "avatars"))
    return WriteFailed;
  Json& names = document["names"];
  if (names.is_null()) names = Json::object();
  Json& avatars = document["avatars"];
  if (avatars.is_null()) avatars = Json::object();

  if (avatar.empty())
    avatars.erase(key);
  else
    avatars[key] = avatar;
  for (Json& entry : names) {
    if (!ownedBy(entry, key)) continue;
    if (avatar.empty())
      entry.erase("avatar");
    else
      entry["avatar"] = avatar;
  }
  return saveHouseRegistry(registry) ? std::string() : WriteFailed;
}

}  // namespace quillmere
