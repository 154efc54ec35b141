// Where kivo-sim finds a wallet file, and reading and writing one as Kivo does: whole
// documents, replaced atomically, created owner-only because they hold the mnemonic.
#pragma once

#include <string>

#include "core/json_file.h"

namespace quillmere::kivosim {

// Which wallet file a command works on: a registered wallet's, or the older single-wallet
// file at the data root.
struct WalletTarget {
  std::string wallet_id;  // used when single is false
  bool single = false;
};

// The data root followed by "/wallets/", the id and "/wallet.json".
std::string walletFileOf(const std::string& walletId);
// The data root followed by "/orbisdale_kivo.json".
std::string singleWalletFile();
// The file of the target; empty (with error set) when the id cannot name a folder.
std::string targetFile(const WalletTarget& target, std::string& error);

// Reads the file as one complete JSON object. Anything else is an error: rewriting a
// document we could only partly understand would lose what we did not.
bool readWalletDocument(const std::string& path, Json& document, std::string& error);

// Writes the document with a two-space indent, replacing the file atomically, owner-only.
bool writeWalletDocument(const std::string& path, const Json& document, std::string& error);

// Overwrites the secret members ("mnemonic", "priv") in place before the document goes away.
void wipeWalletDocument(Json& document);

}  // namespace quillmere::kivosim
