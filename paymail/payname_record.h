// The record, on this PC, of the paymail names verified for Kivo wallets: "payname.json" in
// the "payname" folder of the data root. Entries carry the wallet's identity key and payment
// address at verification, which is how a name is told to belong to the bound wallet.
#pragma once

#include <string>

#include "core/json_file.h"
#include "vault/wallet_view.h"

namespace quillmere {

// <data root>/payname/payname.json
std::string paynameRecordPath();

// The list of entries: a bare array, the "names" array of an object, or an older
// single-name object (one with "paymail") as the only entry. Anything else, or no file, is
// the empty list. Never fails.
Json loadPaynames();

// Writes {"names": names}, indented by two, creating the folder first. The file is replaced
// atomically, so a failed write keeps the earlier record. False when names is not an array or
// the write failed.
bool savePaynames(const Json& names);

// Records alias@domain (both lower case) with the key and address: updates the entry of that
// name, whatever its letter case, keeping its other members, else appends one. False, and
// nothing written, when the file is there but cannot be read or is no JSON array or object.
bool keepPayname(const std::string& alias, const std::string& domain, const std::string& pubkey,
                 const std::string& address);

// The names recorded for this key and address, in file order, joined with ", ". Entries on
// HouseDomain are Kivo's own and are left out. Empty when the key is not 66 characters or the
// address shorter than 26.
std::string paynamesOf(const std::string& pubkey, const std::string& address);

// paynamesOf the wallet's identity key and payment address, for display.
std::string paynamesOfWallet(const WalletView& wallet);

// Forgets every entry of that name (any letter case) and every value that is not an entry;
// deletes the file when nothing is left. False when the file could not be rewritten or
// deleted, which leaves the name listed; the remove job goes on regardless. A file that is
// there but cannot be read or parsed is left as it is (false).
bool removePayname(const std::string& paymail);

}  // namespace quillmere
