// Checking a name the site has just taken the way a paying wallet would see it: the site
// must serve the bound wallet's identity key and name its payment address as the destination,
// and where it offers peer-to-peer destinations, those must pay that address alone. Only then
// is the name recorded on this PC.
#pragma once

#include <string>

#include "vault/wallet_view.h"

namespace quillmere {

// True when the name verified and was recorded for the wallet (as loadBoundWallet gave it);
// message is then empty. Otherwise message is the one sentence for the user that says which
// step failed. Nothing is retried, and no lock is held across the network calls.
bool verifyPublishedName(const std::string& name, const WalletView& wallet, std::string& message);

// The "pubkey" a key document serves, lower-cased; empty for anything that is not a JSON
// object with a string "pubkey" (an HTML error page served with 200, say).
std::string servedPubkey(const std::string& body);

}  // namespace quillmere
