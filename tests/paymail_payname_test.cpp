// The record of verified names on this PC: the layouts it reads, how recording and removing
// rewrite it, and which names count as the bound wallet's.
#include "paymail/payname_record.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quillmere/build_config.h"
#include "test_support.h"
#include "test_wallets.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

// Each key belongs with the address of the same letter. Some tests cross the pairs, KeyA with
// AddrB, to show that a name counts for a wallet only when both values match.
const std::string KeyA = test::IdentityA;
const std::string AddrA = test::PaymentAddressA0;
const std::string KeyB = test::IdentityB;
const std::string AddrB = test::PaymentAddressB0;

// Shifts only a to z, so "02ab" becomes "02AB". That leaves a hex key's value the same but turns
// an address into a different one, and the tests rely on both effects.
std::string toUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

Json entry(const std::string& paymail, const std::string& key, const std::string& address) {
  return {{"paymail", paymail}, {"pubkey", key}, {"address", address}};
}

// Tests either go through keepPayname and removePayname or plant a record with store, which can
// hold entries that recording would not produce.
class PaynameRecordTest : public test::TempDataRoot {
 protected:
  std::string path() const { return root() + "/payname/payname.json"; }
  void store(const Json& document) { writeText(path(), document.dump()); }
  // With exceptions turned off, a broken file yields a discarded value, so the comparison fails
  // instead of the parser throwing.
  Json stored() const { return Json::parse(readText(path()), nullptr, false); }
};

TEST_F(PaynameRecordTest, TheFirstRecordingCreatesTheFolderAndFile) {
  // Asking for names before any were recorded must not create the file as a side effect.
  EXPECT_EQ(paynamesOf(KeyA, AddrA), "");
  EXPECT_FALSE(exists(path()));
  EXPECT_EQ(paynameRecordPath(), path());

  ASSERT_TRUE(keepPayname("bob", "shop.test", KeyA, AddrA));
  // Compares the raw text, not parsed JSON, so the two-space indent and the alphabetical order of
  // the members are part of what is checked.
  EXPECT_EQ(readText(path()),
            test::asTextFile("{\n  \"names\": [\n    {\n      \"address\": \"" + AddrA +
                             "\",\n      \"paymail\": \"bob@shop.test\",\n      \"pubkey\": \"" +
                             KeyA + "\"\n    }\n  ]\n}"));
  EXPECT_EQ(paynamesOf(KeyA, AddrA), "bob@shop.test");
}

TEST_F(PaynameRecordTest, ReadsEveryLayoutItKnowsAndNothingElse) {
  // The mixed case is deliberate: loading must hand the entry back as stored, since lower-casing
  // happens only when names are listed or recorded.
  const Json old = {{"paymail", "Bob@Shop.Test"}, {"pubkey", KeyA}, {"address", AddrA}};
  // A "names" list wins. Failing that, an object with its own "paymail" is taken whole as the
  // single entry, even if it also has a "names" of another type. Members that are no entries, such
  // as 1 or "x", stay in the loaded list; paynamesOf leaves them out later.
  const struct {
    const char* name;
    std::string text;
    Json list;
  } cases[] = {
      {"the current layout", R"({"names":[1,{"paymail":"a@b.c"}]})",
       Json::parse(R"([1,{"paymail":"a@b.c"}])")},
      {"a bare array", R"([{"paymail":"a@b.c"},"x"])", Json::parse(R"([{"paymail":"a@b.c"},"x"])")},
      {"an older single name", old.dump(), Json::array({old})},
      {"names that is no list, with a paymail", R"({"names":{},"paymail":"a@b.c"})",
       Json::parse(R"([{"names":{},"paymail":"a@b.c"}])")},
      {"names that is no list", R"({"names":{"paymail":"a@b.c"}})", Json::array()},
      {"an object without names", R"({"other":[]})", Json::array()},
      {"a string", R"("a@b.c")", Json::array()},
      {"not JSON", "{names", Json::array()},
      {"empty", "", Json::array()},
      {"nested past any real record",
       R"({"names":[{"paymail":"a@b.c","x":)" + test::nestedArrays(test::HostileNesting) + "}]}",
       Json::array()},
  };
  for (const auto& c : cases) {
    writeText(path(), c.text);
    // The deeply nested case has to end in an empty list even with little stack, so reading may
    // not recurse as deep as the file nests.
    test::onSmallStack([&] { EXPECT_EQ(loadPaynames(), c.list) << c.name; });
  }
}

TEST_F(PaynameRecordTest, RecordingRewritesAnOlderLayoutKeepingItsEntryFirst) {
  // The extra "note" shows that the old object is moved into the list whole, not rebuilt from the
  // three known members.
  const Json old = {
      {"paymail", "bob@shop.test"}, {"pubkey", KeyA}, {"address", AddrA}, {"note", "kept"}};
  store(old);
  ASSERT_TRUE(keepPayname("ann", "shop.test", KeyA, AddrA));
  EXPECT_EQ(stored(), (Json{{"names", {old, entry("ann@shop.test", KeyA, AddrA)}}}));
}

TEST_F(PaynameRecordTest, RecordingANameAgainUpdatesItsEntryInPlace) {
  store({{"names",
          {"not an entry",
           entry("first@shop.test", KeyA, AddrA),
           {{"paymail", "Bob@Shop.Test"}, {"pubkey", KeyB}, {"address", AddrB}, {"note", 1}},
           entry("bob@shop.test", KeyB, AddrB)}}});
  ASSERT_TRUE(keepPayname("bob", "shop.test", KeyA, AddrA));
  // Only the first match changes; other members and values that are no entries stay.
  EXPECT_EQ(
      stored(),
      (Json{{"names",
             {"not an entry",
              entry("first@shop.test", KeyA, AddrA),
              {{"paymail", "bob@shop.test"}, {"pubkey", KeyA}, {"address", AddrA}, {"note", 1}},
              entry("bob@shop.test", KeyB, AddrB)}}}));
}

TEST_F(PaynameRecordTest, EachWalletSeesOnlyItsOwnNames) {
  ASSERT_TRUE(keepPayname("bob", "shop.test", KeyA, AddrA));
  ASSERT_TRUE(keepPayname("ann", "shop.test", KeyB, AddrB));
  ASSERT_TRUE(keepPayname("bob", "pay.test", KeyA, AddrA));
  EXPECT_EQ(stored()["names"].size(), 3u);
  // Names come out in recorded order, joined by a comma and a space. The same alias on another
  // domain is a separate name, so bob appears twice.
  EXPECT_EQ(paynamesOf(KeyA, AddrA), "bob@shop.test, bob@pay.test");
  EXPECT_EQ(paynamesOf(KeyB, AddrB), "ann@shop.test");
  // The key may come in either case; the address must match exactly.
  EXPECT_EQ(paynamesOf(toUpper(KeyB), AddrB), "ann@shop.test");
  EXPECT_EQ(paynamesOf(KeyB, toUpper(AddrB)), "");
  EXPECT_EQ(paynamesOf(KeyA, AddrB), "");
}

TEST_F(PaynameRecordTest, ListsOnlyWellFormedNamesOffTheHouseDomain) {
  const std::string house = "kept@" + std::string(HouseDomain);
  // Only the first and last entries pass. The others fail in turn on the house domain, a missing
  // @, a space in the alias, a domain without a dot, the address's case, a key short of its first
  // two characters, and an address or name that is a number. Wrongly typed values must be skipped,
  // not throw.
  store({{"names",
          {entry("One@Shop.Test", toUpper(KeyA), AddrA),
           entry(house, KeyA, AddrA),
           entry("no-at.shop.test", KeyA, AddrA),
           entry("a b@shop.test", KeyA, AddrA),
           entry("bob@shop", KeyA, AddrA),
           entry("two@shop.test", KeyA, toUpper(AddrA)),
           entry("three@shop.test", KeyA.substr(2), AddrA),
           {{"paymail", "four@shop.test"}, {"pubkey", KeyA}, {"address", 7}},
           {{"paymail", 5}, {"pubkey", KeyA}, {"address", AddrA}},
           entry("one@shop.test", KeyA, AddrA)}}});
  // A name recorded twice is listed twice.
  EXPECT_EQ(paynamesOf(KeyA, AddrA), "one@shop.test, one@shop.test");
}

TEST_F(PaynameRecordTest, NoNamesForAWalletWithoutKeyOrAddress) {
  // The entries hold exactly the values asked for below, so comparison alone would list them; the
  // empty and too short values must be refused before that.
  store({{"names", {entry("bob@shop.test", "", ""), entry("ann@shop.test", "02ab", "1short")}}});
  EXPECT_EQ(paynamesOf("", ""), "");
  EXPECT_EQ(paynamesOf("02ab", "1short"), "");
  EXPECT_EQ(paynamesOf(KeyA, AddrA.substr(0, 25)), "");
}

TEST_F(PaynameRecordTest, RemovingDropsEveryMatchAndEverythingThatIsNoEntry) {
  store({{"names",
          {entry("bob@shop.test", KeyA, AddrA), 42, entry("ann@shop.test", KeyA, AddrA),
           entry("BOB@shop.test", KeyB, AddrB)}}});
  EXPECT_TRUE(removePayname("Bob@Shop.Test"));
  EXPECT_EQ(stored(), (Json{{"names", {entry("ann@shop.test", KeyA, AddrA)}}}));
  // Removing a name that is not listed counts as success, because afterwards the name is absent as
  // asked.
  EXPECT_TRUE(removePayname("nobody@shop.test"));
  EXPECT_EQ(stored(), (Json{{"names", {entry("ann@shop.test", KeyA, AddrA)}}}));

  // Taking out the last entry deletes the file instead of leaving an empty list, but the folder
  // stays.
  EXPECT_TRUE(removePayname("ann@shop.test"));
  EXPECT_FALSE(exists(path()));
  EXPECT_TRUE(exists(root() + "/payname"));
  EXPECT_TRUE(removePayname("ann@shop.test"));  // no file: nothing to do
  EXPECT_FALSE(exists(path()));
}

// Such a file reads as no names, but it may hold names verified earlier: neither recording nor
// removing may write over it or delete it.
TEST_F(PaynameRecordTest, ARecordThatCannotBeReadIsNeverRewrittenOrDeleted) {
  // The first text is cut off before its closing brackets; the last is valid JSON, but a bare
  // string and so no known layout. Both kinds count as unreadable.
  const std::string damaged[] = {
      R"({"names":[{"paymail":"bob@shop.test")",
      "not JSON",
      R"("bob@shop.test")",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    writeText(path(), text);
    EXPECT_FALSE(keepPayname("ann", "shop.test", KeyA, AddrA));
    EXPECT_EQ(readText(path()), text);
    EXPECT_FALSE(removePayname("ann@shop.test"));
    // The refusal must not depend on the name: bob appears in two of these texts, ann in none.
    EXPECT_FALSE(removePayname("bob@shop.test"));
    EXPECT_EQ(readText(path()), text);
  }
  // Nor a file that is there but cannot be opened as one.
  std::filesystem::remove(path());
  test::makeFolders(path());
  EXPECT_FALSE(keepPayname("ann", "shop.test", KeyA, AddrA));
  EXPECT_FALSE(removePayname("ann@shop.test"));
  EXPECT_TRUE(std::filesystem::is_directory(path()));
}

TEST_F(PaynameRecordTest, ABlankRecordHoldsNothingToLose) {
  // Whitespace alone is not JSON either, yet it must not be refused like the damaged texts above,
  // or a blank file would block recording for good.
  writeText(path(), " \n");
  ASSERT_TRUE(keepPayname("ann", "shop.test", KeyA, AddrA));
  EXPECT_EQ(stored(), (Json{{"names", {entry("ann@shop.test", KeyA, AddrA)}}}));
}

// A name that stays listed because the record could not be rewritten, or could not be deleted
// when it was the last, is reported.
TEST_F(PaynameRecordTest, ARemoveThatCouldNotTakeEffectIsReported) {
  ASSERT_TRUE(keepPayname("bob", "shop.test", KeyA, AddrA));
  // The second name matters: with ann left over, removing bob has to rewrite the record, which the
  // folder at the temporary path prevents. With bob alone it would be a deletion.
  ASSERT_TRUE(keepPayname("ann", "shop.test", KeyA, AddrA));
  const std::string before = readText(path());
  test::makeFolders(platform::temporaryPathFor(path()));
  EXPECT_FALSE(removePayname("bob@shop.test"));
  EXPECT_EQ(readText(path()), before);

  // Where the record should be there is something that cannot be deleted as a file.
  ASSERT_TRUE(platform::removeFile(path()));
  // The inner folder makes the path a directory that is not empty, so neither reading it as a
  // record nor deleting it as a file can succeed.
  test::makeFolders(path() + "/inside");
  EXPECT_FALSE(removePayname("bob@shop.test"));
  EXPECT_TRUE(exists(path() + "/inside"));
}

TEST_F(PaynameRecordTest, AFailedWriteIsReportedAndKeepsTheRecord) {
  ASSERT_TRUE(keepPayname("bob", "shop.test", KeyA, AddrA));
  const std::string before = readText(path());
  // A folder where the temporary file would go makes the write fail.
  test::makeFolders(platform::temporaryPathFor(path()));
  EXPECT_FALSE(keepPayname("ann", "shop.test", KeyA, AddrA));
  // The new text goes to the temporary path first, so a failure there leaves the old record byte
  // for byte as it was.
  EXPECT_EQ(readText(path()), before);
  // Calling the save directly shows that it reports the failure itself, and that even an empty
  // object does not replace the record.
  EXPECT_FALSE(savePaynames(Json::object()));
  EXPECT_EQ(readText(path()), before);
}

}  // namespace
}  // namespace quillmere
