// Where the vault lives, and how the names of its files are formed.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The per-user base folder followed by the platform separator and "Orbisdale". Every call
// also creates the folder with any missing parents; a failure is left for the file
// operations that follow to meet.
std::string dataRoot();

// The data root's "/payname" folder, created with any missing parents on every call (a failure
// is left to the file operation that follows).
std::string paynameFolder();

// A fresh wallet or request id: the decimal milliseconds since 1970 (13 digits today).
// Two ids made in the same millisecond are equal.
std::string newVaultId();

// The stem of a bind file: ASCII letters and digits of the instance kept and lower-cased,
// every other byte "_", and only the last 96 characters when longer.
std::string instanceKey(std::string_view instance);

// Whether a wallet id read from a file may become part of a path: non-empty and made only
// of ASCII letters, digits, "-" and "_". Any other id counts as no id.
bool isUsableWalletId(std::string_view id);

}  // namespace quillmere
