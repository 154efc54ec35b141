/*
 * Keeps the name list as one JSON file that is read whole and written whole. Keeping or removing a
 * name first checks that the file may be rewritten, then loads the list, edits it in memory and
 * saves it, which also turns the older shapes into the "names" object. Lookups only read, and
 * compare names and keys in lower case.
 */
#include "paymail/payname_record.h"

#include "core/ascii_text.h"
#include "paymail/paymail_name.h"
#include "platform/platform.h"
#include "quillmere/build_config.h"
#include "vault/data_root.h"

namespace quillmere {

namespace {

// A member of another type counts as the empty text, so such an entry never matches.
std::string textMember(const Json& entry, const char* name) {
  const auto member = entry.find(name);
  return (member != entry.end() && member->is_string()) ? member->get<std::string>()
                                                        : std::string();
}

std::string lowerPaymail(const Json& entry) {
  return toLowerAscii(textMember(entry, "paymail"));
}

// A record that is there but cannot be read or parsed still holds the verified names of
// someone's wallets; it reads as no names, and rewriting or deleting it would lose them. A
// missing or blank file holds nothing to lose; the older record is a bare array.
bool recordMayBeRewritten() {
  return readSharedJsonFile(paynameRecordPath(), {.blankIsEmpty = true, .arrayToo = true})
      .mayRewrite();
}

}  // namespace

std::string paynameRecordPath() {
  return paynameFolder() + "/payname.json";
}

Json loadPaynames() {
  const Json document = readJsonFile(paynameRecordPath());
  if (document.is_array()) return document;
  if (document.is_object()) {
    const auto names = document.find("names");
    if (names != document.end() && names->is_array()) return *names;
    if (document.contains("paymail")) return Json::array({document});
  }
  return Json::array();
}

bool savePaynames(const Json& names) {
  if (!names.is_array()) return false;
  if (!platform::createFolders(paynameFolder())) return false;
  const Json document = {{"names", names}};
  return platform::writeFileAtomic(paynameRecordPath(), jsonText(document, 2), {.text = true});
}

// The entry's name is lower-cased for the comparison but the arguments are not: with "Bob" as
// alias no entry would ever match, and each call would append another one.
bool keepPayname(const std::string& alias, const std::string& domain, const std::string& pubkey,
                 const std::string& address) {
  const std::string name = alias + "@" + domain;
  if (!recordMayBeRewritten()) return false;
  Json list = loadPaynames();
  Json* entry = nullptr;
  for (Json& value : list) {
    if (value.is_object() && lowerPaymail(value) == name) {
      entry = &value;
      break;
    }
  }
  // entry points into list, so it is used before anything can grow the array.
  if (entry) {
    (*entry)["paymail"] = name;
    (*entry)["pubkey"] = pubkey;
    (*entry)["address"] = address;
  } else {
    list.push_back({{"address", address}, {"paymail", name}, {"pubkey", pubkey}});
  }
  return savePaynames(list);
}

std::string paynamesOf(const std::string& pubkey, const std::string& address) {
  const std::string pub = toLowerAscii(pubkey);
  // With this length check an empty key cannot match entries that lack a "pubkey", which read as
  // empty text.
  if (pub.size() != 66 || address.size() < 26) return {};
  std::string line;
  for (const Json& value : loadPaynames()) {
    if (!value.is_object()) continue;
    const std::string entryPub = toLowerAscii(textMember(value, "pubkey"));
    if (entryPub.size() != 66 || entryPub != pub) continue;
    // Compared exactly, unlike the hex key, because letter case carries meaning in Base58.
    if (textMember(value, "address") != address) continue;
    const std::string paymail = lowerPaymail(value);
    const std::size_t at = paymail.find('@');
    if (at == std::string::npos) continue;
    const std::string_view alias = std::string_view(paymail).substr(0, at);
    const std::string_view domain = std::string_view(paymail).substr(at + 1);
    if (!isPaymailAlias(alias) || !isPaymailDomain(domain) || domain == HouseDomain) continue;
    if (!line.empty()) line += ", ";
    line += paymail;
  }
  return line;
}

std::string paynamesOfWallet(const WalletView& wallet) {
  return paynamesOf(wallet.identity_pubkey, wallet.payment_address);
}

bool removePayname(const std::string& paymail) {
  const std::string target = toLowerAscii(paymail);
  if (!recordMayBeRewritten()) return false;
  Json kept = Json::array();
  for (const Json& value : loadPaynames()) {
    // An object without a "paymail" reads as the empty name and is kept, while a bare number or
    // string is dropped.
    if (value.is_object() && lowerPaymail(value) != target) kept.push_back(value);
  }
  if (!kept.empty()) return savePaynames(kept);
  const std::string path = paynameRecordPath();
  // A file that is already gone counts as success, so removing a name when nothing was ever
  // recorded returns true.
  return platform::removeFile(path) || !platform::pathExists(path);
}

}  // namespace quillmere
