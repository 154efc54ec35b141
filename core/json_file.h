// Reading and writing the small JSON documents of the vault and of the program's own folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/secret_memory.h"

namespace quillmere {

using Json = nlohmann::json;

// A document that holds a secret (a request body with the site password, a wallet file with
// its mnemonic): every string, member and value lives in memory that is wiped when released,
// and its text comes out as a SecretString.
using SecretJson = nlohmann::basic_json<std::map, std::vector, SecretString, bool, std::int64_t,
                                        std::uint64_t, double, WipingAllocator>;

// Parses one complete JSON document. Anything that is not exactly one value (a parse error,
// text after the value, nesting deeper than JsonNestingLimit) gives a discarded value: check
// with is_discarded().
Json parseJson(const std::string& text);

// Parses the first complete JSON value of the text and ignores whatever follows it, the way
// a stream extraction reads one value. A parse error, or nesting deeper than JsonNestingLimit,
// gives a discarded value.
Json parseFirstJsonValue(const std::string& text);

// Reads the file and parses it with parseFirstJsonValue; a file that cannot be read gives a
// discarded value.
Json readJsonFile(const std::string& path);

// How a file that is read to be written back was found. A file that is there but cannot be
// read, or whose text is not a document of the kind, may still hold what others keep in it
// (Kivo's wallet list, the house labels, the verified names) in a form this program does
// not know: rewriting it from the empty document it reads as would lose that, so it is kept.
enum class SharedFileState {
  Missing,     // no such file: nothing to lose
  Unreadable,  // there, but reading it failed
  Damaged,     // read, but not a JSON document of the kind
  Read,        // document holds it
};

struct SharedJsonFile {
  SharedFileState state = SharedFileState::Missing;
  // The file's document when Read; otherwise an empty object.
  Json document = Json::object();

  // Whether writing the file again loses nothing that it held: it is missing or was read.
  bool mayRewrite() const {
    return state == SharedFileState::Missing || state == SharedFileState::Read;
  }
};

// Where the files differ. A blank file (only space, tab, CR and LF, or nothing) holds
// nothing to lose for the house registry and the name record, but is a damaged wallet list
// for Kivo's vault registry; the name record is kept as an array or an object, the others
// only as an object.
struct SharedJsonRules {
  bool blankIsEmpty = false;  // a blank file is Read as an empty object, not Damaged
  bool arrayToo = false;      // an array is a document of the kind as well as an object
};

// Reads the file (its first JSON value, as readJsonFile does) and says which of the four it
// was found to be.
SharedJsonFile readSharedJsonFile(const std::string& path, SharedJsonRules rules = {});

// Serialises with the given indent (negative: compact), members in key order, non-ASCII
// text as raw UTF-8. Never throws: text that is not valid UTF-8 (which only a path from the
// file system can bring in) has its bad bytes replaced by U+FFFD.
std::string jsonText(const Json& value, int indent);
SecretString secretJsonText(const SecretJson& value, int indent);

}  // namespace quillmere
