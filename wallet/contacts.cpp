#include "wallet/contacts.h"

#include "quillmere/build_config.h"

namespace quillmere {

namespace {

bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Notes are written back as JSON text, which must stay valid UTF-8, so a cut that would split
// a character drops the whole character.
void limitNote(std::string& note) {
  if (note.size() <= NoteLimit) return;
  std::size_t cut = NoteLimit;
  while (cut > 0 && isUtf8Continuation(note[cut])) --cut;
  note.resize(cut);
}

// The member as text: absent gives empty; present but not a string makes the entry faulty.
bool optionalString(const Json& entry, const char* member, std::string& text) {
  text.clear();
  const auto it = entry.find(member);
  if (it == entry.end()) return true;
  if (!it->is_string()) return false;
  text = it->get<std::string>();
  return true;
}

}  // namespace

std::string normalizeContactDest(std::string_view text) {
  // Leading "@", "$" and white space go in any mix: a destination of only "@" and spaces,
  // such as "@ @", must come out empty rather than as a lone "@".
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == '@' || text[start] == '$' || isBlankOrLineEnd(text[start])))
    ++start;
  std::string dest = trimAsciiSpace(text.substr(start));
  if (dest.size() >= 26 && dest.front() == '1') return dest;
  dest = toLowerAscii(dest);
  const std::size_t at = dest.find('@');
  // "ob @house" keeps the space before the "@": trimmed here, so that the next read of what
  // is saved gives the same text.
  if (at != std::string::npos && std::string_view(dest).substr(at + 1) == HouseDomain)
    dest = trimAsciiSpace(std::string_view(dest).substr(0, at));
  return dest;
}

bool readContacts(const Json& document, std::vector<Contact>& contacts) {
  contacts.clear();
  if (!document.is_object()) return true;
  const auto list = document.find("contacts");
  if (list == document.end() || !list->is_array()) return true;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    std::string dest;
    std::string note;
    if (!optionalString(entry, "dest", dest) || !optionalString(entry, "note", note)) return false;
    Contact contact{normalizeContactDest(dest), trimAsciiSpace(note)};
    limitNote(contact.note);
    // A cut can end on spaces, which the next read would trim.
    contact.note = trimAsciiSpace(contact.note);
    if (!contact.dest.empty()) contacts.push_back(std::move(contact));
  }
  return true;
}

void writeContacts(const std::vector<Contact>& contacts, Json& document) {
  if (contacts.empty()) return;
  if (!document.is_object() && !document.is_null()) return;
  Json list = Json::array();
  for (const Contact& contact : contacts) {
    Json entry = {{"dest", contact.dest}};
    if (!contact.note.empty()) entry["note"] = contact.note;
    list.push_back(std::move(entry));
  }
  document["contacts"] = std::move(list);
}

}  // namespace quillmere
