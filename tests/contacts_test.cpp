// Reading and writing back the contacts of a wallet document.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "quillmere/build_config.h"
#include "wallet/contacts.h"

namespace quillmere {
namespace {

const std::string House(HouseDomain);

}  // namespace

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in Contact's own namespace;
// that is why the unnamed namespace is closed before it and opened again after.
void PrintTo(const Contact& contact, std::ostream* out) {
  *out << "{\"" << contact.dest << "\", \"" << contact.note << "\"}";
}

namespace {

TEST(Contacts, TrimRemovesOnlySpaceTabCrLf) {
  EXPECT_EQ(trimAsciiSpace(" \t\r\nalice bob\n\r\t "), "alice bob");
  // Vertical tab and form feed are not trimmed, though std::isspace counts them as space, and they
  // shield the blanks next to them.
  EXPECT_EQ(trimAsciiSpace("\v alice \f"), "\v alice \f");
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the "a" of "alice" would become part of the escape.
  EXPECT_EQ(trimAsciiSpace("\xc2\xa0"
                           "alice"),
            "\xc2\xa0"
            "alice");  // no-break space
  EXPECT_EQ(trimAsciiSpace(" \t "), "");
}

TEST(Contacts, DestinationsAreNormalised) {
  struct Case {
    std::string dest;
    std::string stored;
  };
  // In the first case the outer blanks, the prefix "@@$" and the house domain go and the rest is
  // lowered, which leaves "alice". The house domain has to match everything after the first "@",
  // so a longer domain that only starts or ends with it is kept. An address keeps its case because
  // upper and lower case are different digits in base58.
  const Case cases[] = {
      {"  @@$Alice@" + House + "\t", "alice"},  // house paymail: alias alone
      {"@$ bob@" + House, "bob"},               // trimmed again after the prefix
      {"@ $bob@" + House, "bob"},               // spaces between prefix characters
      {" @ @ ", ""},                            // only "@" and spaces
      {"Carol@Example.COM", "carol@example.com"},
      {"dave@sub." + House, "dave@sub." + House},  // subdomain of the house stays whole
      {"erin@" + House + ".org", "erin@" + House + ".org"},
      {"frank@" + House + "@" + House, "frank@" + House + "@" + House},  // after the first "@"
      {"ob @" + House, "ob"},  // no space left before the cut
      {"ob\t\r @" + House, "ob"},
      {" @" + House, House},  // the "@" went with the prefix
      {"18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf", "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf"},
      {" @18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf ", "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf"},
      {"1ABCDEFGHJKLMNPQRSTUVWXYZa", "1ABCDEFGHJKLMNPQRSTUVWXYZa"},  // 26: an address
      {"1ABCDEFGHJKLMNPQRSTUVWXYZ", "1abcdefghjklmnpqrstuvwxyz"},    // 25: a name
      {" @@$ \t", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalizeContactDest(c.dest), c.stored) << '"' << c.dest << '"';
}

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so need a void
// function; after a failed read the test goes on with whatever was read.
std::vector<Contact> read(const Json& document) {
  std::vector<Contact> contacts;
  EXPECT_TRUE(readContacts(document, contacts));
  return contacts;
}

TEST(Contacts, ReadKeepsOrderAndDuplicatesAndSkipsUnusableEntries) {
  const Json document = parseJson(R"({"contacts": [
      {"dest": "Alice@Example.com", "note": "  lunch  "},
      "not an object",
      {"dest": " @@ ", "note": "dropped: no destination"},
      {"note": "no dest member"},
      {"dest": "alice@example.com"},
      42,
      {"dest": "bob@example.com", "note": " \t "}
  ]})");
  // Three of the seven entries are left. The two for alice are not merged, though their dest is
  // the same once lowered, and a blank note becomes an empty one.
  const std::vector<Contact> expected = {
      {"alice@example.com", "lunch"}, {"alice@example.com", ""}, {"bob@example.com", ""}};
  EXPECT_EQ(read(document), expected);
}

TEST(Contacts, DocumentsWithoutAContactsArrayGiveNoContacts) {
  const Json documents[] = {parseJson(R"({"mnemonic": "x"})"),
                            parseJson(R"({"contacts": {"dest": "alice@example.com"}})"),
                            parseJson(R"({"contacts": "alice@example.com"})"),
                            Json::array({Json{{"dest", "alice@example.com"}}}),
                            Json(),
                            parseJson("{")};
  for (const Json& document : documents) {
    // Starts with an entry so that the read has to replace the list, not merely add nothing to it.
    std::vector<Contact> contacts = {{"stale", ""}};
    EXPECT_TRUE(readContacts(document, contacts)) << document.dump();
    EXPECT_TRUE(contacts.empty()) << document.dump();
  }
}

// An entry that is no object or has no dest is skipped, but a dest or note of the wrong type fails
// the whole read. An explicit null is a wrong type, not a missing member.
TEST(Contacts, WronglyTypedDestOrNoteFailsTheRead) {
  const char* entries[] = {
      R"({"dest": 5})",
      R"({"dest": null})",
      R"({"dest": ["alice@example.com"]})",
      R"({"dest": "alice@example.com", "note": 5})",
      R"({"dest": "alice@example.com", "note": null})",
      R"({"dest": "alice@example.com", "note": {"text": "hi"}})",
      R"({"dest": " @ ", "note": false})",  // faulty even though it would be dropped
  };
  for (const char* entry : entries) {
    const Json document =
        parseJson(std::string(R"({"contacts": [{"dest": "first@example.com"}, )") + entry + "]}");
    // A text that does not parse reads as a success with no contacts, so a slip in the test data
    // is caught here, before the read is judged.
    ASSERT_FALSE(document.is_discarded()) << entry;
    std::vector<Contact> contacts;
    EXPECT_FALSE(readContacts(document, contacts)) << entry;
    // What was read before the faulty entry stays, as with the loader's other members.
    EXPECT_EQ(contacts, (std::vector<Contact>{{"first@example.com", ""}})) << entry;
  }
}

TEST(Contacts, LongNotesAreCutTo80BytesOnACharacterBoundary) {
  const std::string a79(79, 'a');
  const std::string a78(78, 'a');
  struct Case {
    const char* why;
    std::string note;
    std::string stored;
  };
  // The limit counts bytes, but a character is kept whole or dropped. After 79 letters a two-byte
  // character would fill bytes 80 and 81, so 79 remain; after 78 it ends exactly at 80 and stays.
  // In the last case the cut leaves 70 letters and 10 spaces, and those spaces are trimmed too.
  const Case cases[] = {
      {"100 ASCII characters", std::string(100, 'x'), std::string(80, 'x')},
      {"exactly 80", std::string(80, 'x'), std::string(80, 'x')},
      {"trimmed before the cut", "   " + std::string(80, 'x') + "   ", std::string(80, 'x')},
      {"two-byte character across the limit",
       a79 + "\xc3\xa9"
             "b",
       a79},
      {"two-byte character ending at the limit",
       a78 + "\xc3\xa9"
             "b",
       a78 + "\xc3\xa9"},
      {"three-byte character across the limit", a78 + "\xe2\x82\xac", a78},
      {"four-byte character across the limit", a78 + "\xf0\x9f\x98\x80", a78},
      {"spaces before the limit", std::string(70, 'x') + std::string(20, ' ') + "y",
       std::string(70, 'x')},
  };
  for (const Case& c : cases) {
    const Json document = {{"contacts", Json::array({Json{{"dest", "a@b.c"}, {"note", c.note}}})}};
    const std::vector<Contact> contacts = read(document);
    ASSERT_EQ(contacts.size(), 1u) << c.why;
    EXPECT_EQ(contacts[0].note, c.stored) << c.why;
    // The cut note must still serialise as JSON without replacement characters.
    EXPECT_EQ(parseJson(Json(contacts[0].note).dump()).get<std::string>(), c.stored) << c.why;
  }
}

TEST(Contacts, WriteAddsNoteOnlyWhenPresentAndNothingForNoContacts) {
  Json empty = Json::object();
  writeContacts({}, empty);
  EXPECT_FALSE(empty.contains("contacts"));

  Json document = {{"version", 2}};
  writeContacts({{"alice", "lunch"}, {"alice", ""}, {"bob@example.com", ""}}, document);
  EXPECT_EQ(document, parseJson(R"({"version": 2, "contacts": [
      {"dest": "alice", "note": "lunch"}, {"dest": "alice"}, {"dest": "bob@example.com"}]})"));
}

TEST(Contacts, WrittenContactsReadBackUnchanged) {
  const std::vector<Contact> contacts = {
      {"alice", "lunch \xc3\xa9"}, {"alice", ""}, {"18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf", "x"}};
  Json document = Json::object();
  writeContacts(contacts, document);
  EXPECT_EQ(read(parseJson(document.dump(2))), contacts);
}

// Normalised once: whatever a read makes of Kivo's entries, writing it and reading it again
// gives the same contacts.
TEST(Contacts, WhatIsReadIsWhatASaveReadsBack) {
  // Each entry would change on a second read if a step were left out or misplaced. Cutting the
  // house domain from the first leaves "Ob ", which must be trimmed again; its note is cut to 79
  // letters and a space, which must go as well. The third note is trimmed before the cut, or its
  // 100 leading spaces would use up the limit and lose the "y".
  const Json document = {{"contacts",
                          {{{"dest", "Ob @" + House}, {"note", std::string(79, 'n') + "  tail"}},
                           {{"dest", "@@ $Carol \t@" + House + " "}, {"note", "x \t"}},
                           {{"dest", "Dan @Example.com"}, {"note", std::string(100, ' ') + "y"}},
                           {{"dest", " 18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf\n"}}}}};
  const std::vector<Contact> first = read(document);
  Json saved = Json::object();
  writeContacts(first, saved);
  EXPECT_EQ(read(parseJson(saved.dump(2))), first);
  for (const Contact& contact : first) EXPECT_EQ(normalizeContactDest(contact.dest), contact.dest);
}

TEST(Contacts, WriteLeavesANonObjectDocumentAlone) {
  // Setting a member by name on a JSON array throws in nlohmann, so the write has to look at the
  // document's type first.
  Json document = Json::array({1});
  writeContacts({{"alice", ""}}, document);
  EXPECT_EQ(document, Json::array({1}));
}

}  // namespace
}  // namespace quillmere
