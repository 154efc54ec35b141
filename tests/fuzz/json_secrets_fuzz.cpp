// The reader that keeps secrets out of a document against nlohmann's own parser: without
// secrets it gives the same document for every text, in both modes; with "mnemonic" named it
// finds exactly the string nlohmann's document holds there, and the rest is the same.
#include <span>
#include <string_view>

#include "core/json_file.h"
#include "core/json_secrets.h"
#include "fuzz_support.h"

using namespace quillmere;

namespace {

// With the kind of every number: an unsigned 1 is not a signed 1 nor 1.0.
std::string shown(const Json& value) {
  return fuzz::typedJsonText(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::text(data, size);
  const std::span<SecretMember> none;
  const Json first = parseFirstJsonValue(text);
  QUILLMERE_FUZZ_CHECK(shown(parseJsonWithSecrets(text, none)) == shown(first));
  QUILLMERE_FUZZ_CHECK(shown(parseJsonWithSecrets(text, none, true)) == shown(parseJson(text)));

  SecretMember secrets[] = {{"mnemonic"}};
  Json kept = parseJsonWithSecrets(text, secrets);
  QUILLMERE_FUZZ_CHECK(kept.is_discarded() == first.is_discarded());
  const auto member = first.is_object() ? first.find("mnemonic") : first.end();
  const bool isString = first.is_object() && member != first.end() && member->is_string();
  QUILLMERE_FUZZ_CHECK(secrets[0].found == isString);
  if (!isString) {
    QUILLMERE_FUZZ_CHECK(shown(kept) == shown(first));
    return 0;
  }
  QUILLMERE_FUZZ_CHECK(std::string_view(secrets[0].value) == member->get_ref<const std::string&>());
  // An earlier member of that name with another type may stay in the reader's document.
  Json rest = first;
  rest.erase("mnemonic");
  kept.erase("mnemonic");
  QUILLMERE_FUZZ_CHECK(shown(kept) == shown(rest));
  return 0;
}
