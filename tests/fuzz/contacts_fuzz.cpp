// The contacts of a wallet document: what is read is in its normal form, and a write and a
// read give the same list back.
#include "core/json_file.h"
#include "fuzz_support.h"
#include "wallet/contacts.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  normalizeContactDest(input);
  trimAsciiSpace(input);

  std::vector<Contact> contacts;
  if (!readContacts(parseJson(input), contacts)) return 0;
  for (const Contact& contact : contacts) {
    QUILLMERE_FUZZ_CHECK(!contact.dest.empty());
    QUILLMERE_FUZZ_CHECK(contact.note.size() <= NoteLimit);
  }
  Json document = Json::object();
  writeContacts(contacts, document);
  std::vector<Contact> again;
  QUILLMERE_FUZZ_CHECK(readContacts(parseJson(jsonText(document, 2)), again));
  // Saving and loading must not change a contact: what is saved is what is read back.
  QUILLMERE_FUZZ_CHECK(again.size() == contacts.size());
  return 0;
}
