// The program's only way to the bound wallet: loading it (which settles its house label), the
// connect flow that asks Kivo to approve this program, and undoing a binding. Every operation
// but the unbind takes the wallet mutex and keeps the window's copy (wallet_view.h) in step;
// the window thread reads that copy and never calls these.
#pragma once

#include <chrono>
#include <string>

#include "vault/wallet_view.h"

namespace quillmere {

// What a load of the bound wallet found.
enum class WalletLoad {
  Unbound,     // no wallet is bound: nothing was read
  Unreadable,  // a wallet is bound, but its file is missing, damaged or locked in Kivo
  KeyOnly,     // a key-only wallet: its address and key are there, but it is not connected
  Connected,   // bound, loaded, and a mnemonic wallet
};

struct WalletRead {
  WalletLoad status = WalletLoad::Unbound;
  WalletView view;  // what the load published to the window's copy; empty unless it loaded
};

// Loads the bound wallet, unless it is loaded already, and gives what the work needs of it.
// The first load reads the file, derives the keys and settles the house label (a claim in the
// house registry and the wallet's name in the vault registry, which waits for the vault lock
// and may rewrite the wallet file); a load after it reads no file. Takes the wallet mutex, so
// it runs on a worker, never on the window thread.
WalletRead loadBoundWallet();

struct ConnectTiming {
  // How often Kivo's reply is looked for, and how many times before giving up.
  std::chrono::milliseconds interval{500};
  int polls = 120;
};

enum class ConnectStatus {
  Connected,
  RequestNotWritten,  // the connect request could not be filed
  TimedOut,           // Kivo gave no answer within the polls
  Denied,             // Kivo refused, or its reply could not be used
  Locked,             // approved, but the wallet is locked in Kivo
  NotLoaded,          // approved, but the wallet would not load
};

struct ConnectResult {
  ConnectStatus status = ConnectStatus::Connected;
  std::string text;  // for the user, beginning "error: "; empty when connected

  bool operator==(const ConnectResult&) const = default;
};

// Does not hold the wallet mutex while it waits for Kivo.
ConnectResult connectWallet(ConnectTiming timing = {});

// Deletes the bind file, forgets the binding and unloads the wallet. Never waits for the
// wallet mutex: when a load or a connect holds it (perhaps waiting for the vault lock), the
// unbind is carried out as that work lets go of the mutex, and the work ends unbound. The
// window's copy shows the unbind from then on.
void unbindWallet();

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
