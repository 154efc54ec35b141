// The house paymail registry "orbisdale_paymail.json": which identity owns each label under
// HouseDomain, with the owner's payment address, avatar and ordinals data, and the rules for
// labels (their normal form, ownership, and how many one identity may hold).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_file.h"

namespace quillmere {

// Guards the registry file of this process. Callers may hold the wallet mutex when they take
// it; nothing here takes the wallet mutex, and nobody may while holding this one.
std::recursive_mutex& houseRegistryMutex();

// The data root followed by "/orbisdale_paymail.json".
std::string houseRegistryPath();

// Where older versions kept the registry, relative to the working folder. Read only when the
// file in the data root cannot be opened; its content is then copied there.
inline constexpr std::string_view OlderHouseRegistryPath = "userinfo/orbisdale_paymail.json";

// One operation's copy of the registry.
struct HouseRegistry {
  // Always an object.
  Json document = Json::object();
  // False when the file in the data root exists but could not be read or did not hold a
  // JSON object (a blank file holds nothing and stays writable): the copy then started
  // empty, and writing it back would destroy labels that the file may still hold for
  // others. Such a file is kept until somebody repairs it.
  bool writable = true;
};

// Reads the registry afresh: the data root's file, else the older location (whose content
// is then saved to the data root; the older file stays). A missing, unreadable or malformed
// file reads as an empty object. The caller holds houseRegistryMutex().
HouseRegistry loadHouseRegistry();

// Replaces the file atomically with the document (two-space indent, members in name order,
// no line end after the last brace). False when the copy is not writable or the write
// failed; the previous file is then untouched. The caller holds houseRegistryMutex().
bool saveHouseRegistry(const HouseRegistry& registry);

// Any text to a label: leading "@", "$" and spaces and trailing spaces, CR and LF go; from
// an "@" that remains on everything goes; ASCII letters are lower-cased; bytes other than
// a-z, 0-9, "-", "." and "_" are dropped. May be empty.
std::string normaliseHouseLabel(std::string_view text);

// How many labels one identity may hold under the vault's "host_role" (compared in lower
// case): "architect" has no limit (nullopt), "dev" 20, anything else 10.
std::optional<std::size_t> houseLabelQuota(std::string_view role);

// The label the identity owns: "self" when it is the identity's, else the smallest of its
// labels in byte order. Empty when it owns none or the key is empty.
std::string labelForIdentity(const std::string& identityPubkey);

// Claims the label for the identity and makes it "self". Empty text on success, else the
// reason: no label, no key, taken by another identity, quota reached, or the registry could
// not be written (also when the file is damaged, or "names" is not an object).
std::string claimHouseLabel(const std::string& label, const std::string& identityPubkey,
                            const std::string& paymentAddress);

// Records the ordinals address on every label of the identity. Does nothing for an empty
// key or a text that is not shaped like an address; writes only when something changed.
void setOrdAddress(const std::string& identityPubkey, const std::string& ordAddress);

// Makes the avatar the identity's avatar in "avatars" and on all of its labels; an empty
// avatar removes it everywhere. Always writes. Empty text on success, else the reason (no
// key, or the registry could not be written: also when the file is damaged, or "names" or
// "avatars" is not an object).
std::string syncAvatar(const std::string& identityPubkey, const std::string& avatar);

}  // namespace quillmere
