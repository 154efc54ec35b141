// The contacts Kivo keeps in a wallet document. This program never shows or edits them; it
// reads them on load and writes them back on save so that a save does not lose them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_text.h"
#include "core/json_file.h"

namespace quillmere {

struct Contact {
  // A P2PKH address, a paymail in lower case, or the bare alias of a house paymail.
  std::string dest;
  // Trimmed, at most NoteLimit bytes.
  std::string note;

  bool operator==(const Contact&) const = default;
};

inline constexpr std::size_t NoteLimit = 80;

// One spelling per destination: trimmed, leading "@" and "$" removed, then either kept as an
// address (26 characters or more beginning with "1") or lower-cased, with a paymail on
// HouseDomain reduced to its alias.
std::string normalizeContactDest(std::string_view text);

// Fills contacts, emptied first, from the document's "contacts" when that is an array, in
// document order; duplicates are kept.
// Entries that are not objects, and entries whose destination normalises to empty, are
// skipped. Notes longer than NoteLimit bytes are cut at the last whole UTF-8 character within
// the limit.
// False when an entry carries a "dest" or "note" that is not a string (null included): the
// wallet load must then fail. contacts then holds the entries before the faulty one.
bool readContacts(const Json& document, std::vector<Contact>& contacts);

// Adds "contacts" to the object being built, one object per contact with "dest" and, when
// non-empty, "note". An empty list adds nothing, so the document then has no "contacts". A
// document that is neither an object nor null is left alone.
void writeContacts(const std::vector<Contact>& contacts, Json& document);

}  // namespace quillmere
