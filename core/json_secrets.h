// Reading a JSON document that holds secrets (a wallet file's mnemonic or private key) so
// that they never reach memory that is given back unwiped. nlohmann's own parser cannot do
// that: its lexer keeps each token's raw bytes in a buffer of the default allocator, and a
// malformed document puts the token into its error text. So the text is read here, every
// string is decoded into wiped memory first, and only what is not secret goes into the
// document.
#pragma once

#include <span>
#include <string_view>

#include "core/json_file.h"
#include "platform/secret_memory.h"

namespace quillmere {

// A top-level member whose string value is kept out of the document.
struct SecretMember {
  SecretMember(std::string_view memberName) : name(memberName) {}

  std::string_view name;
  // The member is there with a string value, which value holds; the document then lacks it.
  bool found = false;
  SecretString value;
};

// Parses text the way parseFirstJsonValue (wholeText false) or parseJson (wholeText true)
// does, with the same values accepted, the same nesting limit and the same document as the
// result, except for the named top-level members: when one has a string value it goes to its
// SecretMember and not into the document. Of members named twice the last counts, as in
// nlohmann's documents; one with a value of another type stays in the document. A failure
// gives a discarded value and no secrets found.
Json parseJsonWithSecrets(std::string_view text, std::span<SecretMember> secrets,
                          bool wholeText = false);

// Reads the file into wiped memory and parses it with parseJsonWithSecrets (the first value);
// a file that cannot be read gives a discarded value.
Json readJsonFileWithSecrets(const std::string& path, std::span<SecretMember> secrets,
                             bool wholeText = false);

}  // namespace quillmere
