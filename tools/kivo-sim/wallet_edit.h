// The changes Kivo makes to a wallet file while the program runs: new receive counters, a
// new or removed paymail, a new or removed avatar. Every other member stays as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/kivo-sim/wallet_files.h"

namespace quillmere::kivosim {

struct WalletChanges {
  std::optional<std::array<std::uint32_t, 6>> recv;
  // Absent: unchanged. Holding a value: set to it. Holding no text: removed.
  std::optional<std::optional<std::string>> paymail;
  std::optional<std::optional<std::string>> ord_avatar;
};

bool hasChanges(const WalletChanges& changes);

// Reads the target's file, applies the changes and replaces the file. A sealed file is
// refused: its members are not readable without the password.
bool changeWallet(const WalletTarget& target, const WalletChanges& changes, std::string& error);

}  // namespace quillmere::kivosim
