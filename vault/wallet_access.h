// The program's only window onto the bound wallet: whether it is connected, its payment
// address, identity key and house paymail, the connect flow that asks Kivo to approve this
// program, and undoing a binding. Every operation but the unbind takes the wallet mutex and
// keeps the window's copy (wallet_view.h) in step; the window thread reads that copy instead
// of these.
#pragma once

#include <chrono>
#include <string>

namespace quillmere {

struct ConnectTiming {
  // How often Kivo's reply is looked for, and how many times before giving up.
  std::chrono::milliseconds interval{500};
  int polls = 120;
};

// "success", or a text beginning "error: " for the user. Does not hold the wallet mutex while
// it waits for Kivo.
std::string connectWallet(ConnectTiming timing = {});

// Deletes the bind file, forgets the binding and unloads the wallet. Always "success". Never
// waits for the wallet mutex: when a load or a connect holds it (perhaps waiting for the
// vault lock), the unbind is carried out as that work lets go of the mutex, and the work ends
// unbound. The window's copy shows the unbind from then on.
std::string unbindWallet();

// A wallet id is known, the wallet loads, and it has a mnemonic.
bool isConnected();

// Empty when no wallet loads.
std::string paymentAddress();

// The identity key of a mnemonic wallet, the payment key of a key-only wallet; empty when no
// wallet loads.
std::string identityPubkey();

// The house label, "@" and HouseDomain; empty when the wallet has no label or does not load.
// The label was settled when the wallet was loaded or connected; asking rewrites nothing.
std::string housePaymail();

// Wipes the keys and the mnemonic and empties the wallet state, so that the next load reads
// the file again. The caller holds the wallet mutex.
void unloadWallet();

// After a connect: takes over Kivo's changes, settles the house label, syncs the avatar. The
// caller holds the wallet mutex and has loaded the wallet.
void refreshAfterConnect();

// Gives a loaded mnemonic wallet its house label: its own, normalised, else the one its
// identity owns in the house registry; claims it there and names the registry entry after
// it. The caller holds the wallet mutex and has loaded the wallet.
void ensureHousePaymail();

// " @Alice@other.example " gives "alice": leading "@", "$" and spaces and trailing spaces,
// CR and LF go, everything from an "@" that remains goes, ASCII letters are lower-cased.
std::string normalisePaymailLabel(const std::string& text);

}  // namespace quillmere
