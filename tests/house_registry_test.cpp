// The house paymail registry: labels, ownership, quota, the data carried between entries,
// the older location and files that do not hold what they should.
#include "vault/house_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/build_config.h"
#include "test_support.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Ann and AnnUpper are one identity with its key spelt in two cases, while Bob is a different one.
// Tests mix the two spellings so that a comparison that minds case fails.
const std::string Ann = "02aa11";
const std::string AnnUpper = "02AA11";
const std::string Bob = "03bb22";
const std::string PayAddress = "1PayAddressPayAddressPayAddr";
const std::string OrdAddress = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";  // 34 bytes
// Claims and avatar syncs both give this text when they refuse to replace a file that holds no
// usable registry.
const std::string WriteFailed = "could not write paymail registry";

std::string quotaMessage(int quota) {
  return "paymail quota reached (" + std::to_string(quota) + " free labels per identity)";
}

// Labels own0, own1, ... of one identity, with the key's case alternating, since ownership
// never depends on case.
Json labelsOf(const std::string& lowerKey, const std::string& upperKey, int count) {
  Json names = Json::object();
  // Even numbers get the lower-case key and odd ones the upper-case key. With a count of 10 that
  // is five of each, so a quota check that minded case would see 5 labels instead of 10 and let
  // one more through.
  for (int i = 0; i < count; ++i)
    names["own" + std::to_string(i)] = {{"pubkey", i % 2 ? upperKey : lowerKey}};
  return names;
}

class HouseRegistryTest : public test::TempDataRoot {
 protected:
  std::string path() const { return root() + "/orbisdale_paymail.json"; }
  // Stored compact, so that any rewrite (always indented) shows in the text.
  void store(const Json& document) { storeText(document.dump()); }
  // Takes raw text, for contents that a Json value cannot express, such as malformed or blank
  // files.
  void storeText(const std::string& text) { test::writeText(path(), text); }
  std::string storedText() const { return test::readText(path()); }
  // Parsing runs with exceptions off: malformed text gives a discarded value, which fails the
  // comparisons instead of throwing out of the test.
  Json stored() const { return Json::parse(storedText(), nullptr, false); }
};

// ---- Labels and quota --------------------------------------------------------------------

TEST(NormaliseHouseLabel, GivesTheLabelOfAnyText) {
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"  @Bob.Smith", "bob.smith"},
      {"$bob.smith", "bob.smith"},
      {"BOB.SMITH  ", "bob.smith"},
      {"ann+1", "ann1"},
      {"@", ""},
      {"", ""},
      {"$@ $bob", "bob"},
      {"bob@kivo.example", "bob"},
      {"  @Alice@other.example \r\n", "alice"},
      {"a b\tc", "abc"},
      {"x-y_z.0", "x-y_z.0"},
      {"J\xc3\xbcrgen", "jrgen"},
      {"@+++", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normaliseHouseLabel(c.text), c.label);
  }
}

// An empty optional means no limit. The role is compared without regard to case but is not
// trimmed, so " dev" falls to the default of 10, as unknown and empty roles do.
TEST(HouseLabelQuota, FollowsTheRoleInAnyCase) {
  const struct {
    const char* role;
    std::optional<std::size_t> quota;
  } cases[] = {
      {"architect", std::nullopt},
      {"ARCHITECT", std::nullopt},
      {"dev", 20},
      {"Dev", 20},
      {"", 10},
      {"admin", 10},
      {" dev", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(houseLabelQuota(c.role), c.quota);
  }
}

// ---- Claims ------------------------------------------------------------------------------

TEST_F(HouseRegistryTest, FirstClaimCreatesTheFile) {
  // The claim normalises its label before storing, so " @Bob" becomes the member "bob", and a
  // first claim also makes that label "self".
  EXPECT_EQ(claimHouseLabel(" @Bob", Ann, PayAddress), "");
  EXPECT_EQ(stored(), Json({{"names", {{"bob", {{"address", PayAddress}, {"pubkey", Ann}}}}},
                            {"self", "bob"}}));
  const std::string text = storedText();
  // Pins the file's layout, which a comparison of parsed values cannot see: an indent of two
  // spaces, and no line break after the last brace.
  EXPECT_NE(text.find("\n  \"names\": {"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '}');
}

TEST_F(HouseRegistryTest, ClaimWithoutAddressOmitsIt) {
  EXPECT_EQ(claimHouseLabel("bob", Ann, ""), "");
  EXPECT_EQ(stored()["names"]["bob"], Json({{"pubkey", Ann}}));
}

TEST_F(HouseRegistryTest, RefusedClaimsLeaveTheFileAlone) {
  // The owner's key is stored in upper case here, yet the claim must still be refused, since Ann's
  // key differs from it in more than case.
  const Json taken = {{"names", {{"bob", {{"pubkey", "03BB22"}}}}}, {"self", "bob"}};
  const std::string takenMessage = "bob@" + std::string(HouseDomain) + " is already taken";
  const struct {
    const char* name;
    Json before;
    const char* label;
    std::string key;
    std::string result;
  } cases[] = {
      {"label empty after normalising", Json::object(), "@", Ann,
       "need a paymail name (letters, numbers, _ - .)"},
      {"no identity key", Json::object(), "bob", "", "no Kivo identity pubkey"},
      {"owned by another identity, stored in upper case", taken, "bob", Ann, takenMessage},
      {"owned by another identity, label normalised first", taken, "@BOB ", Ann, takenMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.before);
    EXPECT_EQ(claimHouseLabel(c.label, c.key, PayAddress), c.result);
    EXPECT_EQ(storedText(), c.before.dump());
  }
}

// An entry is ownerless when its pubkey is missing, empty or not text. Such an entry, or one
// already owned by the claimer, is replaced where it stands, so no new label is counted.
TEST_F(HouseRegistryTest, ClaimOfAnOwnOrOwnerlessLabelSkipsTheQuota) {
  // The claimer holds a full quota of other labels in every case.
  const struct {
    const char* name;
    Json entry;
  } cases[] = {
      {"own label, key stored in upper case", {{"pubkey", AnnUpper}}},
      {"entry without pubkey", {{"address", "1Old"}}},
      {"entry with empty pubkey", {{"pubkey", ""}}},
      {"entry with a numeric pubkey", {{"pubkey", 2170}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a host role the quota is 10, and these ten labels fill it, so a claim taken for a
    // new label would be refused. With "bob" there are 11 members before the claim and must be 11
    // after it.
    Json names = labelsOf(Ann, AnnUpper, 10);
    names["bob"] = c.entry;
    store({{"names", names}});
    EXPECT_EQ(claimHouseLabel("bob", Ann, PayAddress), "");
    Json after = stored();
    EXPECT_EQ(after["names"]["bob"], Json({{"address", PayAddress}, {"pubkey", Ann}}));
    EXPECT_EQ(after["names"].size(), 11u);
    EXPECT_EQ(after["self"], "bob");
  }
}

// The quota is compared with the labels held before the claim: with 9 held the tenth is granted,
// with 10 held the eleventh is refused. A role that is empty or not text counts as no role.
TEST_F(HouseRegistryTest, NewLabelsAreLimitedByTheHostRole) {
  const struct {
    const char* name;
    Json role;  // null: no "host_role"
    int held;
    std::string result;
  } cases[] = {
      {"no role, below the quota", nullptr, 9, ""},
      {"no role, at the quota", nullptr, 10, quotaMessage(10)},
      {"empty role", "", 10, quotaMessage(10)},
      {"role that is not text", 42, 10, quotaMessage(10)},
      {"Dev above ten", "Dev", 10, ""},
      {"DEV at twenty", "DEV", 20, quotaMessage(20)},
      {"architect without limit", "architect", 40, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json names = labelsOf(Ann, AnnUpper, c.held);
    // Labels of another identity and members that are no entries never count.
    names["theirs"] = {{"pubkey", Ann + "ff"}};
    // This text is Ann's key itself, and the key of "theirs" begins with it. In the case with nine
    // labels held, counting either one would reach 10 and wrongly refuse the claim.
    names["junk"] = Ann;
    Json document = {{"names", names}};
    if (!c.role.is_null()) document["host_role"] = c.role;
    store(document);
    EXPECT_EQ(claimHouseLabel("fresh", Ann, PayAddress), c.result);
    // A refusal must leave no trace of the label, while a granted claim must add it.
    EXPECT_EQ(stored()["names"].contains("fresh"), c.result.empty());
  }
}

// A member that is not an object differs from an ownerless entry: it does not exempt the claim
// from the quota. With ten labels held the claim is refused; with none held the text is replaced
// by a proper entry.
TEST_F(HouseRegistryTest, MemberUnderTheLabelThatIsNoEntryCountsAsANewLabel) {
  Json names = labelsOf(Ann, AnnUpper, 10);
  names["bob"] = "left by hand";
  store({{"names", names}});
  EXPECT_EQ(claimHouseLabel("bob", Ann, PayAddress), quotaMessage(10));

  store({{"names", {{"bob", "left by hand"}}}});
  EXPECT_EQ(claimHouseLabel("bob", Ann, PayAddress), "");
  EXPECT_EQ(stored()["names"]["bob"], Json({{"address", PayAddress}, {"pubkey", Ann}}));
}

TEST_F(HouseRegistryTest, ReclaimKeepsOrdAndAvatarButDropsTheRest) {
  // "amy" comes first in name order, so its data would win if the entry's own were lost.
  store({{"names",
          {{"amy", {{"pubkey", Ann}, {"ord", "amy's note"}, {"avatar", "amy's avatar"}}},
           {"bob",
            {{"pubkey", AnnUpper},
             {"address", "1OldAddress"},
             {"ord", "kept note"},
             {"avatar", "own avatar"},
             {"ordAddress", OrdAddress},
             {"extra", true}}}}},
         {"avatars", {{Ann, "avatar of the identity"}}},
         {"kivo_setting", {1, 2}}});
  // The entry is rebuilt from the claim's key and address plus the old ord and avatar. Its own
  // avatar outranks the one listed in "avatars", while "ordAddress" and "extra" are lost, so the
  // ordinals address has to be set again after a reclaim.
  EXPECT_EQ(claimHouseLabel("bob", Ann, PayAddress), "");
  Json after = stored();
  EXPECT_EQ(after["names"]["bob"], Json({{"pubkey", Ann},
                                         {"address", PayAddress},
                                         {"ord", "kept note"},
                                         {"avatar", "own avatar"}}));
  // Top-level members that the claim has no use for must survive the rewrite.
  EXPECT_EQ(after["kivo_setting"], Json({1, 2}));
  EXPECT_EQ(after["avatars"], Json({{Ann, "avatar of the identity"}}));
}

TEST_F(HouseRegistryTest, NewLabelTakesOrdAndAvatarOfTheIdentity) {
  // Members are searched in name order: "a" is Ann's but its texts are empty, "aa" belongs to Bob,
  // so "b" supplies both values before "c" is reached.
  const Json names = {
      {"a", {{"pubkey", Ann}, {"ord", ""}, {"avatar", ""}}},
      {"b", {{"pubkey", AnnUpper}, {"ord", "first note"}, {"avatar", "first avatar"}}},
      {"c", {{"pubkey", Ann}, {"ord", "second note"}, {"avatar", "second avatar"}}},
      {"aa", {{"pubkey", Bob}, {"ord", "bob's note"}, {"avatar", "bob's avatar"}}},
  };
  // An avatar listed for the identity comes first, then the first non-empty one among its entries.
  // In the first case the key is given in upper case but listed in lower case: it must be found
  // all the same, and the new entry keeps the spelling given. Values that are not text are passed
  // over, and nothing is taken from Bob.
  const struct {
    const char* name;
    Json names;
    Json avatars;  // null: no "avatars"
    std::string key;
    Json entry;
  } cases[] = {
      {"avatars member wins over the entries",
       names,
       {{Ann, "listed avatar"}},
       AnnUpper,
       {{"pubkey", AnnUpper}, {"ord", "first note"}, {"avatar", "listed avatar"}}},
      {"no avatars member",
       names,
       nullptr,
       Ann,
       {{"pubkey", Ann}, {"ord", "first note"}, {"avatar", "first avatar"}}},
      {"avatars that is no object",
       names,
       "junk",
       Ann,
       {{"pubkey", Ann}, {"ord", "first note"}, {"avatar", "first avatar"}}},
      {"avatar in avatars that is not text",
       names,
       {{Ann, 7}},
       Ann,
       {{"pubkey", Ann}, {"ord", "first note"}, {"avatar", "first avatar"}}},
      {"nothing of the identity",
       {{"aa", {{"pubkey", Bob}, {"ord", "bob's note"}}}, {"b", {{"pubkey", Ann}, {"ord", 5}}}},
       {{Bob, "bob's avatar"}},
       Ann,
       {{"pubkey", Ann}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json document = {{"names", c.names}};
    if (!c.avatars.is_null()) document["avatars"] = c.avatars;
    store(document);
    // The empty address keeps that member out of the new entry, so the comparison shows just the
    // key and what was carried over.
    EXPECT_EQ(claimHouseLabel("new", c.key, ""), "");
    EXPECT_EQ(stored()["names"]["new"], c.entry);
  }
}

// ---- Looking up the label of an identity -------------------------------------------------

TEST_F(HouseRegistryTest, LabelForIdentityPrefersSelfThenTheSmallest) {
  const Json owned = {{"zed", {{"pubkey", Ann}}},
                      {"amy", {{"pubkey", AnnUpper}}},
                      {"bob", {{"pubkey", Bob}}},
                      {"kim", {{"pubkey", Ann}}}};
  // "self" is normalised and used only if the identity owns that label; otherwise the smallest
  // owned label is the answer. For Ann that is "amy", ahead of "kim" and "zed". A stored "@@"
  // normalises to nothing and is skipped, and an empty key matches no entry, not even one whose
  // pubkey is empty.
  const struct {
    const char* name;
    Json document;
    std::string key;
    std::string label;
  } cases[] = {
      {"self of the identity", {{"names", owned}, {"self", "kim"}}, AnnUpper, "kim"},
      {"self in another form", {{"names", owned}, {"self", "@Zed "}}, Ann, "zed"},
      {"self of another identity", {{"names", owned}, {"self", "bob"}}, Ann, "amy"},
      {"self without entry", {{"names", owned}, {"self", "gone"}}, Ann, "amy"},
      {"self that is not text", {{"names", owned}, {"self", 1}}, Ann, "amy"},
      {"stored labels normalised",
       {{"names", {{"Zed", {{"pubkey", Ann}}}, {"@@", {{"pubkey", Ann}}}}}},
       Ann,
       "zed"},
      {"labels of others only", {{"names", owned}}, "04cc33", ""},
      {"empty key", {{"names", {{"bob", {{"pubkey", ""}}}}}}, "", ""},
      {"names that is no object", {{"names", {"amy"}}}, Ann, ""},
      {"entries that are no objects", {{"names", {{"amy", Ann}}}}, Ann, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.document);
    EXPECT_EQ(labelForIdentity(c.key), c.label);
    // A lookup must not rewrite the file, not even to tidy labels stored in another form.
    EXPECT_EQ(storedText(), c.document.dump());
  }
}

TEST_F(HouseRegistryTest, LabelForIdentityInAnEmptyVaultIsEmpty) {
  EXPECT_EQ(labelForIdentity(Ann), "");
  EXPECT_FALSE(test::exists(path()));
}

// ---- Ordinals address --------------------------------------------------------------------

TEST_F(HouseRegistryTest, SetOrdAddressMarksEveryLabelOfTheIdentity) {
  // An ord text of 30 bytes beginning with 1 passes for an address and is removed once the real
  // address is recorded. The 32-byte note below would pass too but for its underscores, so it
  // stays.
  const std::string addressShapedOrd = "1OldOrdinalsAddressOldOrdinals";
  const std::string noteWithUnderscore = "1note_that_looks_almost_like_one";
  store({{"names",
          {{"a", {{"pubkey", Ann}, {"ord", addressShapedOrd}}},
           {"b", {{"pubkey", AnnUpper}, {"ord", noteWithUnderscore}, {"ordAddress", "1Old"}}},
           {"c", {{"pubkey", Bob}, {"ord", addressShapedOrd}}}}}});
  // Called with the upper-case key, this must reach both "a" and "b" and replace the older address
  // in "b", yet leave Bob's entry as it is although its ord looks like an address.
  setOrdAddress(AnnUpper, OrdAddress);
  EXPECT_EQ(
      stored()["names"],
      Json({{"a", {{"pubkey", Ann}, {"ordAddress", OrdAddress}}},
            {"b", {{"pubkey", AnnUpper}, {"ord", noteWithUnderscore}, {"ordAddress", OrdAddress}}},
            {"c", {{"pubkey", Bob}, {"ord", addressShapedOrd}}}}));
}

TEST_F(HouseRegistryTest, SetOrdAddressWritesOnlyForAnAddressThatChangesSomething) {
  // An address must begin with 1, be 26 to 35 bytes long and hold no underscore. The "_" case is
  // 30 + 4 = 34 bytes, so its length is fine and the underscore alone rules it out. The last three
  // cases have a valid address but nothing to change.
  const struct {
    const char* name;
    std::string key;
    std::string address;
    bool writes;
  } cases[] = {
      {"26 bytes", Ann, "1" + std::string(25, 'A'), true},
      {"35 bytes", Ann, "1" + std::string(34, 'A'), true},
      {"25 bytes", Ann, "1" + std::string(24, 'A'), false},
      {"36 bytes", Ann, "1" + std::string(35, 'A'), false},
      {"begins with 3", Ann, "3" + OrdAddress.substr(1), false},
      {"contains _", Ann, OrdAddress.substr(0, 30) + "_abc", false},
      {"already recorded", Ann, OrdAddress, false},
      {"identity without labels", Bob, OrdAddress, false},
      {"empty key", "", OrdAddress, false},
  };
  // The entry already holds OrdAddress, so the "already recorded" case shows that an unchanged
  // value causes no write.
  const Json before = {{"names", {{"a", {{"pubkey", Ann}, {"ordAddress", OrdAddress}}}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(before);
    setOrdAddress(c.key, c.address);
    EXPECT_EQ(storedText() != before.dump(), c.writes);
    if (c.writes) {
      EXPECT_EQ(stored()["names"]["a"]["ordAddress"], c.address);
    }
  }
}

// ---- Avatar ------------------------------------------------------------------------------

TEST_F(HouseRegistryTest, SyncAvatarSetsItEverywhereForTheIdentity) {
  store({{"names",
          {{"a", {{"pubkey", Ann}}},
           {"b", {{"pubkey", AnnUpper}, {"avatar", "old"}}},
           {"c", {{"pubkey", Bob}, {"avatar", "bob's"}}}}}});
  // The key is given in upper case, but "avatars" must list it in lower case, so that one identity
  // never gets two members there.
  EXPECT_EQ(syncAvatar(AnnUpper, "new avatar"), "");
  Json after = stored();
  EXPECT_EQ(after["avatars"], Json({{Ann, "new avatar"}}));
  EXPECT_EQ(after["names"]["a"]["avatar"], "new avatar");
  EXPECT_EQ(after["names"]["b"]["avatar"], "new avatar");
  EXPECT_EQ(after["names"]["c"]["avatar"], "bob's");
}

TEST_F(HouseRegistryTest, SyncOfNoAvatarRemovesItEverywhereForTheIdentity) {
  store({{"names",
          {{"a", {{"pubkey", Ann}, {"avatar", "old"}}},
           {"b", {{"pubkey", AnnUpper}, {"avatar", "old"}}},
           {"c", {{"pubkey", Bob}, {"avatar", "bob's"}}}}},
         {"avatars", {{Ann, "old"}, {Bob, "bob's"}}}});
  // An empty avatar means removal: the members disappear from the list and from both of Ann's
  // entries rather than staying as empty text.
  EXPECT_EQ(syncAvatar(Ann, ""), "");
  Json after = stored();
  EXPECT_EQ(after["avatars"], Json({{Bob, "bob's"}}));
  EXPECT_EQ(after["names"]["a"], Json({{"pubkey", Ann}}));
  EXPECT_EQ(after["names"]["b"], Json({{"pubkey", AnnUpper}}));
  EXPECT_EQ(after["names"]["c"]["avatar"], "bob's");
}

// Unlike setOrdAddress, a sync writes even with nothing to change, and adds "avatars" and "names"
// as empty objects where they are missing.
TEST_F(HouseRegistryTest, SyncAvatarWritesAlsoWhenNothingChanges) {
  store(Json::object());
  EXPECT_EQ(syncAvatar(Ann, ""), "");
  EXPECT_EQ(storedText(), test::asTextFile("{\n  \"avatars\": {},\n  \"names\": {}\n}"));
}

TEST_F(HouseRegistryTest, SyncAvatarWithoutKeyIsRefused) {
  // The refusal comes before any write, so no file appears.
  EXPECT_EQ(syncAvatar("", "avatar"), "no identity pubkey");
  EXPECT_FALSE(test::exists(path()));
}

// ---- Older location ----------------------------------------------------------------------

// Runs the test from a folder of its own, since the older location hangs off the working
// folder.
class OlderHouseRegistryTest : public HouseRegistryTest {
 protected:
  void SetUp() override {
    HouseRegistryTest::SetUp();
    // The working folder belongs to the whole process, so it is saved here and put back in
    // TearDown; otherwise later tests in the same run would start from this test's folder.
    saved_ = fs::current_path();
    fs::current_path(base());
  }
  void TearDown() override {
    fs::current_path(saved_);
    HouseRegistryTest::TearDown();
  }
  // Joins the older path to the folder that SetUp made the working one, so the test writes where
  // the registry will look.
  std::string olderPath() const { return base() + "/" + std::string(OlderHouseRegistryPath); }

 private:
  fs::path saved_;
};

TEST_F(OlderHouseRegistryTest, FirstOperationCopiesTheOlderFile) {
  const Json older = {{"names", {{"bob", {{"pubkey", Ann}}}}}, {"self", "bob"}, {"kept", 1}};
  test::writeText(olderPath(), older.dump());
  // A mere lookup is enough to trigger the copy. The whole document is carried over, including the
  // member "kept", and the older file stays as it was.
  EXPECT_EQ(labelForIdentity(Ann), "bob");
  EXPECT_EQ(stored(), older);
  EXPECT_EQ(test::readText(olderPath()), older.dump());

  // Two labels after this claim show that it built on the copied data. From here on the two files
  // differ, since changes go only to the one in the data root.
  EXPECT_EQ(claimHouseLabel("amy", Ann, ""), "");
  EXPECT_EQ(stored()["names"].size(), 2u);
  EXPECT_EQ(test::readText(olderPath()), older.dump());
}

TEST_F(OlderHouseRegistryTest, DataRootFileWinsOverTheOlderOne) {
  test::writeText(olderPath(), Json({{"names", {{"bob", {{"pubkey", Ann}}}}}}).dump());
  store({{"names", Json::object()}});
  // Reading the older file would give "bob". An existing file in the data root wins even with no
  // labels in it, and the two are not merged.
  EXPECT_EQ(labelForIdentity(Ann), "");
  EXPECT_EQ(storedText(), Json({{"names", Json::object()}}).dump());
}

// ---- Files that do not hold a registry ---------------------------------------------------

TEST_F(HouseRegistryTest, DamagedFilesAreReadAsEmptyAndNeverOverwritten) {
  // The three closing braces end the entry, "names" and the document, so the brackets nested under
  // "x" are what sets this text apart from an ordinary registry.
  const std::string deep = R"({"names": {"bob": {"pubkey": "02bb", "x": )" +
                           test::nestedArrays(test::HostileNesting) + "}}}";
  // The operations differ in what they need: with "avatars" as an array a claim still succeeds,
  // but a sync must refuse because it would have to replace that array. A blank file counts as an
  // empty registry and may be written.
  const struct {
    const char* name;
    std::string text;
    std::string claim;  // the result of a claim of a fresh label
    std::string sync;   // the result of an avatar sync
  } cases[] = {
      {"nested past any real registry", deep, WriteFailed, WriteFailed},
      {"malformed text", "{\"names\": {\"bob\": ", WriteFailed, WriteFailed},
      {"an array", "[{\"names\": {}}]", WriteFailed, WriteFailed},
      {"a number", "42", WriteFailed, WriteFailed},
      {"names as an array", "{\"names\": [{\"bob\": \"02aa11\"}]}", WriteFailed, WriteFailed},
      {"names as text", "{\"names\": \"bob\"}", WriteFailed, WriteFailed},
      {"avatars as an array", "{\"avatars\": [\"x\"], \"names\": {}}", "", WriteFailed},
      {"blank file", " \n", "", ""},
  };
  // The small stack makes code that recurses once per nesting level fail here. The lambda captures
  // by reference, so it relies on being finished before onSmallStack returns.
  for (const auto& c : cases)
    test::onSmallStack([&] {
      // GoogleTest keeps traces per thread, so the trace is set inside the lambda, on whichever
      // thread runs it.
      SCOPED_TRACE(c.name);
      storeText(c.text);
      EXPECT_EQ(labelForIdentity(Ann), "");
      setOrdAddress(Ann, OrdAddress);
      EXPECT_EQ(storedText(), c.text);

      EXPECT_EQ(claimHouseLabel("fresh", Ann, ""), c.claim);
      if (c.claim.empty()) {
        EXPECT_EQ(labelForIdentity(Ann), "fresh");
      } else {
        EXPECT_EQ(storedText(), c.text);
      }

      // The claim may have rewritten the file, so the sync gets the original text again.
      storeText(c.text);
      EXPECT_EQ(syncAvatar(Ann, "avatar"), c.sync);
      if (!c.sync.empty()) {
        EXPECT_EQ(storedText(), c.text);
      }
    });
}

// ---- Threads -----------------------------------------------------------------------------

TEST_F(HouseRegistryTest, ConcurrentChangesLoseNothing) {
  constexpr int Threads = 8;
  // Ten is also the quota of an identity when no host role is stored. A larger number would have
  // claims refused and the count at the end fall short.
  constexpr int LabelsEach = 10;
  // Gives "021000" to "021007", one identity per thread, so no thread can be refused a label for
  // belonging to another.
  auto keyOf = [](int t) { return "02" + std::to_string(1000 + t); };
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([t, &keyOf] {
      const std::string key = keyOf(t);
      for (int i = 0; i < LabelsEach; ++i) {
        claimHouseLabel("t" + std::to_string(t) + "n" + std::to_string(i), key, PayAddress);
        // Runs once, after the sixth claim (i = 5). Labels 0 to 5 get the avatar from the sync
        // itself, and 6 to 9 must take it over when they are claimed.
        if (i == LabelsEach / 2) syncAvatar(key, "avatar" + std::to_string(t));
        labelForIdentity(key);
      }
      // Comes after the loop because it marks the labels the identity holds at that moment, and
      // all ten are checked below.
      setOrdAddress(key, OrdAddress);
    });
  }
  for (auto& thread : threads) thread.join();

  Json after = stored();
  // A file torn by overlapping writes would parse to a discarded value; stopping here avoids
  // indexing into it.
  ASSERT_TRUE(after.is_object());
  // 8 threads with 10 labels make 80. A change saved from a stale read would drop another thread's
  // labels and lower this count.
  EXPECT_EQ(after["names"].size(), static_cast<std::size_t>(Threads * LabelsEach));
  EXPECT_EQ(after["avatars"].size(), static_cast<std::size_t>(Threads));
  for (int t = 0; t < Threads; ++t) {
    for (int i = 0; i < LabelsEach; ++i) {
      const std::string label = "t" + std::to_string(t) + "n" + std::to_string(i);
      SCOPED_TRACE(label);
      // Indexing a missing label inserts null instead of failing, so the next line has to check
      // for an object. The sizes are compared before this loop, where such inserts cannot distort
      // them.
      const Json& entry = after["names"][label];
      ASSERT_TRUE(entry.is_object());
      EXPECT_EQ(entry.value("pubkey", ""), keyOf(t));
      EXPECT_EQ(entry.value("avatar", ""), "avatar" + std::to_string(t));
      EXPECT_EQ(entry.value("ordAddress", ""), OrdAddress);
    }
  }
}

}  // namespace
}  // namespace quillmere
