// The WordPress plugin's own logic, one request per PHP process, with the few WordPress
// functions it calls played by tests/fixtures/plugin/stub_wordpress.php. What WordPress itself
// does around the plugin (routing, login, JSON encoding) is left to the tests against a real
// WordPress.
#include <string>
#include <vector>

#include "core/json_file.h"
#include "quillmere/plugin_file.h"
#include "test_support.h"

namespace quillmere {
namespace {

// One request through the plugin; the stub's report, or a discarded value when PHP failed.
Json runPlugin(const Json& request) {
  // The plugin's path and the request travel as command-line arguments. Each call starts a new PHP
  // process, so no PHP variable survives from one request to the next; what a test wants stored it
  // must pass in "option".
  test::ChildProcess child = test::startProcess(
      {"/usr/bin/env", "php", std::string(QUILLMERE_FIXTURES) + "/plugin/stub_wordpress.php",
       std::string(PluginFilePath), jsonText(request, -1)},
      true);
  // Read to the end before waiting: a child that fills the pipe stops until somebody reads, and a
  // wait placed first could then hang. readLine takes the line end off, so it is put back here.
  std::string output, line;
  while (test::readLine(child, line)) output += line + "\n";
  // The exit code is checked with EXPECT because ASSERT returns without a value and cannot stand
  // in a function that returns Json. The output goes into the failure message, where PHP's own
  // complaint may be.
  const int code = test::waitProcess(child);
  EXPECT_EQ(code, 0) << output;
  return parseJson(output);
}

// 66 hexadecimal digits, the length a save accepts; the refusals below use 65 digits, and 65
// digits followed by a "g".
const std::string Key(66, 'a');
// Upper case on purpose: a save must store it with 64 small "f", which tells a cleaned key from
// one copied as it came.
const std::string KeyUpper = "02" + std::string(64, 'F');
constexpr const char* Address = "1BoatSLRHtKNngkdXEeobR76b53LETtpyT";
// The standard pay-to-public-key-hash script of Address: 76a914, the 40 digits of its 20-byte
// hash, then 88ac.
constexpr const char* AddressScript = "76a9147680adec8eabcabac676be9e83854ade0bd22cdb88ac";

// The defaults make a row that a save would store unchanged, so a test names only the fields it is
// about. The same helper builds the option given to the plugin and the one expected back.
Json row(const std::string& alias, const std::string& pubkey = Key,
         const std::string& address = Address, const std::string& house = "") {
  return {{"alias", alias}, {"pubkey", pubkey}, {"address", address}, {"house", house}};
}

// Keeps the order of the rows, so comparing the result checks the order of the names as well as
// the names.
Json aliasesOf(const Json& rows) {
  Json aliases = Json::array();
  for (const Json& r : rows) aliases.push_back(r["alias"]);
  return aliases;
}

// ---- The stored option -------------------------------------------------------------------

TEST(PluginBehaviourTest, RowsAreReadFromEitherLayout) {
  struct Case {
    const char* name;
    Json option;
    Json aliases;
  };
  // In the mixed list "Bob" comes first, the empty alias, the bare string and the numeric alias
  // are skipped, "al" follows, and "BOB" takes over the place of "Bob": the result is bob, al. A
  // row is skipped for its alias here, not for its key, since "1" and "2" are no real keys and
  // still pass.
  const std::vector<Case> cases = {
      {"not an array", "junk", Json::array()},
      {"neither layout", {{"other", 1}}, Json::array()},
      {"rows, with unusable ones skipped and a repeat replacing in place",
       {{"rows",
         {row("Bob", "1"), {{"alias", ""}}, "x", {{"alias", 5}}, row("al"), row("BOB", "2")}}},
       {"bob", "al"}},
      {"the older single row", {{"alias", "Old"}, {"pubkey", Key}}, {"old"}},
      {"rows that are no list fall back to the single row",
       {{"rows", "x"}, {"alias", "one"}},
       {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json report = runPlugin({{"call", "rows"}, {"option", c.option}});
    EXPECT_EQ(aliasesOf(report["reply"]), c.aliases);
  }
  // The table compares names only, which would not show which of two equal names won. Here the key
  // does: the later row's "2" replaces "1".
  const Json repeated =
      runPlugin({{"call", "rows"}, {"option", {{"rows", {row("Bob", "1"), row("BOB", "2")}}}}});
  EXPECT_EQ(repeated["reply"][0]["pubkey"], "2");
}

// ---- POST /name and DELETE /name ----------------------------------------------------------

TEST(PluginBehaviourTest, SaveStoresTheCleanedRowAndAnswersWithTheList) {
  // " ALICE " is trimmed and put in small letters before it is looked up, so it replaces the
  // stored alice in her place at the front and does not add a third row. The address loses its
  // space and line end, and key and house their capitals.
  const Json report = runPlugin({{"call", "save"},
                                 {"option", {{"rows", {row("alice", "old"), row("bob")}}}},
                                 {"json",
                                  {{"alias", " ALICE "},
                                   {"pubkey", KeyUpper},
                                   {"address", std::string(" ") + Address + "\n"},
                                   {"house", "Me@Kivo.Example"}}}});
  // Compared as text, so the order of the keys and the form of each value count, which a
  // comparison of parsed values might let through.
  EXPECT_EQ(
      report["wire"],
      R"({"ok":true,"paymail":"alice@shop.test","host":"shop.test","aliases":["alice","bob"]})");
  EXPECT_EQ(report["option"],
            Json({{"rows",
                   {row("alice", "02" + std::string(64, 'f'), Address, "me@kivo.example"),
                    row("bob")}}}));
  // The keys of a stored row, in their order.
  EXPECT_NE(
      report["option_wire"].get<std::string>().find(
          R"({"alias":"bob","pubkey":")" + Key + R"(","address":")" + Address + R"(","house":""})"),
      std::string::npos)
      << report["option_wire"];
  // An option that is not autoloaded is left out of the set WordPress loads on every page view;
  // only code that asks for it reads it.
  EXPECT_EQ(report["autoload"], false);
}

// The first save on a site with the older single row must carry that row over: "Old" becomes old
// in a list, its missing address becomes an empty text and the unknown "extra" is dropped. A house
// on a foreign host is emptied, but the save itself still succeeds.
TEST(PluginBehaviourTest, SaveConvertsTheOlderLayoutAndDropsAForeignHouse) {
  // The name "7" is chosen because PHP turns a numeric text used as an array key into an integer;
  // a list made from such keys would answer 7 and not "7".
  const Json report = runPlugin(
      {{"call", "save"},
       {"option", {{"alias", "Old"}, {"pubkey", Key}, {"extra", 1}}},
       {"json",
        {{"alias", "7"}, {"pubkey", Key}, {"address", Address}, {"house", "me@other.example"}}}});
  // "7" stays text in the list.
  EXPECT_EQ(report["reply"]["aliases"], Json({"old", "7"}));
  EXPECT_EQ(report["option"], Json({{"rows", {row("old", Key, ""), row("7")}}}));
}

TEST(PluginBehaviourTest, SaveRefusesUnusableNamesAndKeepsTheOption) {
  struct Case {
    const char* name;
    Json body;
  };
  // A body that would be accepted. Each case spoils or leaves out one field of it, so a refusal
  // can be put down to that field alone.
  const Json good = {{"alias", "alice"}, {"pubkey", Key}, {"address", Address}};
  auto with = [&](const char* key, const Json& value) {
    Json body = good;
    body[key] = value;
    return body;
  };
  // The key ending in "g" has the full 66 characters, so only the check of its digits can refuse
  // it. In the addresses, 0 and small l are not in the Base58 alphabet, and a leading 3 marks a
  // script address, which has no public key hash to pay. " .. " shows that dots are judged after
  // trimming.
  const std::vector<Case> cases = {
      {"alias with a space", with("alias", "al ice")},
      {"alias of 65 bytes", with("alias", std::string(65, 'a'))},
      {"alias of one dot", with("alias", ".")},
      {"alias of dots only", with("alias", " .. ")},
      {"alias not text", with("alias", {"alice"})},
      {"key one digit short", with("pubkey", std::string(65, 'a'))},
      {"key not hexadecimal", with("pubkey", std::string(65, 'a') + "g")},
      {"address with a 0", with("address", "10atSLRHtKNngkdXEeobR76b53LETtpyT")},
      {"address with an l", with("address", "1BlatSLRHtKNngkdXEeobR76b53LETtpyT")},
      {"address not starting with 1", with("address", "3BoatSLRHtKNngkdXEeobR76b53LETtpyT")},
      {"address missing", {{"alias", "alice"}, {"pubkey", Key}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with bob stored, so that a refused save which still wrote something, or emptied the
    // list, would show in the option below.
    const Json report =
        runPlugin({{"call", "save"}, {"option", {{"rows", {row("bob")}}}}, {"json", c.body}});
    // One message and status for every kind of bad field; the reply does not say which field was
    // at fault.
    EXPECT_EQ(report["reply"], Json({{"code", "quillmere_bad"},
                                     {"message", "That name is not usable."},
                                     {"status", 400}}));
    EXPECT_EQ(report["option"], Json({{"rows", {row("bob")}}}));
  }
}

// WordPress's update_option says false for a failed write too: the desktop program must not
// be told the name is stored.
TEST(PluginBehaviourTest, WriteThatFailsIsAnErrorNotOk) {
  // update_option also returns false when the new value equals the stored one, so false alone does
  // not mean failure. This test holds both sides: a failed write must answer 500, and the
  // unchanged row at the end must answer ok.
  const Json save =
      runPlugin({{"call", "save"},
                 {"fail_writes", true},
                 {"json", {{"alias", "alice"}, {"pubkey", Key}, {"address", Address}}}});
  EXPECT_EQ(save["reply"]["status"], 500);
  // bob is stored, so the removal has a change to write; for an absent name there would be none
  // and nothing could fail.
  const Json remove = runPlugin({{"call", "remove"},
                                 {"fail_writes", true},
                                 {"option", {{"rows", {row("bob")}}}},
                                 {"json", {{"alias", "bob"}}}});
  EXPECT_EQ(remove["reply"]["status"], 500);
  // Saving a row exactly as it is stored writes nothing and is still a success.
  const Json same =
      runPlugin({{"call", "save"},
                 {"option", {{"rows", {row("alice")}}}},
                 {"json", {{"alias", "alice"}, {"pubkey", Key}, {"address", Address}}}});
  EXPECT_EQ(same["reply"]["ok"], true);
}

// Removing an absent name answers ok with the full list, so a request repeated after a lost reply
// does no harm. A name that is empty once cleaned is an error instead, as it can't be the name of
// a row.
TEST(PluginBehaviourTest, RemoveDropsTheNameAndToleratesAnAbsentOne) {
  struct Case {
    const char* name;
    Json alias;
    Json reply;
    Json rows;
  };
  // " BOB " is trimmed and put in small letters as in a save, and so finds bob. ".." is no usable
  // alias and gets the same answer as an empty one.
  const std::vector<Case> cases = {
      {"stored, typed in upper case",
       " BOB ",
       {{"ok", true}, {"aliases", {"alice"}}},
       {row("alice")}},
      {"not stored",
       "carol",
       {{"ok", true}, {"aliases", {"alice", "bob"}}},
       {row("alice"), row("bob")}},
      {"empty",
       "",
       {{"code", "quillmere_bad"}, {"message", "Type the name to remove."}, {"status", 400}},
       {row("alice"), row("bob")}},
      {"dots only",
       "..",
       {{"code", "quillmere_bad"}, {"message", "Type the name to remove."}, {"status", 400}},
       {row("alice"), row("bob")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json report = runPlugin({{"call", "remove"},
                                   {"option", {{"rows", {row("alice"), row("bob")}}}},
                                   {"json", {{"alias", c.alias}}}});
    EXPECT_EQ(report["reply"], c.reply);
    // Checked for the refused and the absent names too: there both rows must still stand, in their
    // order.
    EXPECT_EQ(report["option"], Json({{"rows", c.rows}}));
  }
}

// ---- The public routes --------------------------------------------------------------------

TEST(PluginBehaviourTest, StatusShowsTheLoginMarkerAndTheStoredNames) {
  // "home" tells the program where WordPress is installed on its host.
  EXPECT_EQ(
      runPlugin({{"call", "status"}})["wire"],
      R"({"ok":true,"version":"0.001","login":"names","host":"shop.test","alias":"","set":false,)"
      R"("home":"https:\/\/shop.test"})");
  EXPECT_EQ(
      runPlugin({{"call", "status"},
                 {"home", "https://Shop.Test/blog/"},
                 {"option", {{"rows", {row("alice"), row("bob")}}}}})["wire"],
      R"({"ok":true,"version":"0.001","login":"names","host":"shop.test","alias":"alice bob",)"
      R"("set":true,"home":"https:\/\/Shop.Test\/blog"})");
}

TEST(PluginBehaviourTest, LookupsFindTheRouteAliasInAnyCase) {
  // bob's key and address differ from alice's, so an answer taken from the wrong row can't pass
  // for the right one.
  const Json option = {{"rows", {row("alice", Key, Address), row("bob", "b", "1Bob")}}};
  struct Case {
    const char* call;
    const char* alias;
    Json reply;
  };
  // Both lookups answer an unknown name alike, as a 404.
  const Json miss = {{"code", "quillmere_miss"}, {"message", "No paymail."}, {"status", 404}};
  const std::vector<Case> cases = {
      {"pki", "ALICE", {{"bsvalias", "1.0"}, {"handle", "alice@shop.test"}, {"pubkey", Key}}},
      {"pay", "Alice", {{"output", AddressScript}, {"address", Address}}},
      {"pki", "carol", miss},
      {"pay", "carol", miss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.alias);
    // "url" holds what WordPress matched out of the route, which is where the alias must be taken
    // from.
    const Json report =
        runPlugin({{"call", c.call}, {"option", option}, {"url", {{"alias", c.alias}}}});
    EXPECT_EQ(report["reply"], c.reply);
  }
  // A payer's body or query naming another alias does not change whose address answers.
  const Json pay = runPlugin({{"call", "pay"},
                              {"option", option},
                              {"json", {{"alias", "bob"}, {"senderName", "x"}}},
                              {"params", {{"alias", "bob"}}},
                              {"url", {{"alias", "alice"}}}});
  // WordPress's get_param looks in the body and the query before the route's own values, so a
  // plain lookup of "alias" would find bob here.
  EXPECT_EQ(pay["reply"], Json({{"output", AddressScript}, {"address", Address}}));
}

// The script is what payers' wallets pay, so it must be the one of the stored address, down to
// the zero bytes that the leading "1"s stand for and the carries of the largest hash.
TEST(PluginBehaviourTest, PaymentDestinationIsTheScriptOfTheStoredAddress) {
  const Json miss = {{"code", "quillmere_miss"}, {"message", "No paymail."}, {"status", 404}};
  struct Case {
    const char* name;
    std::string address;
    std::string script;  // empty: no destination
  };
  // An address decodes to 25 bytes: a zero version byte, the 20-byte hash and a 4-byte checksum,
  // with one leading "1" for each leading zero byte. The shortest has twenty of them, the version
  // and 19 zero bytes, so its hash is 38 zero digits and then 01. Twenty-six "1"s give one byte
  // too many, and an address starting with 3 has another version byte.
  const std::vector<Case> cases = {
      {"an address", Address, AddressScript},
      {"the genesis address", "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa",
       "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac"},
      {"twenty zero bytes", "1111111111111111111114oLvT2",
       "76a914" + std::string(40, '0') + "88ac"},
      {"the shortest, 26 characters", "11111111111111111111BZbvjr",
       "76a914" + std::string(38, '0') + "0188ac"},
      {"twenty 0xff bytes", "1QLbz7JHiBTspS962RLKV8GndWFwi5j6Qr",
       "76a914" + std::string(40, 'f') + "88ac"},
      {"a wrong checksum", "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNb", ""},
      {"too large a number", "1" + std::string(25, 'z'), ""},
      {"only zero bytes, 26 of them", std::string(26, '1'), ""},
      {"not an address", "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy", ""},
      {"no address", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The address is put straight into the stored option and not through a save, so the payment
    // route itself has to refuse one it can't decode.
    const Json report = runPlugin({{"call", "pay"},
                                   {"option", {{"rows", {row("alice", Key, c.address)}}}},
                                   {"url", {{"alias", "alice"}}}});
    // An address without a script gets the same 404 as an unknown name; no partial answer with an
    // empty output is sent.
    if (c.script.empty()) {
      EXPECT_EQ(report["reply"], miss);
    } else {
      EXPECT_EQ(report["wire"],
                R"({"output":")" + c.script + R"(","address":")" + c.address + "\"}");
    }
  }
}

// The addresses are WordPress's REST addresses, whatever form the site's permalinks give them.
TEST(PluginBehaviourTest, WellKnownDocumentIsServedForItsExactPathOnly) {
  // Builds the whole expected text from the REST base, which precedes every address in it. {alias}
  // and {pubkey} stay as they are, for the payer's wallet to fill in. The slashes are not escaped
  // here, as they are in the status reply, and since the result is compared as text that
  // difference counts.
  auto document = [](const std::string& rest) {
    return R"({"bsvalias":"1.0","capabilities":{"pki":")" + rest + R"(quillmere/v1/id/{alias}",)" +
           R"("0c4339ef99c2f5cc":")" + rest + R"(quillmere/v1/id/{alias}",)" +
           R"("paymentDestination":")" + rest + R"(quillmere/v1/address/{alias}",)" +
           R"("759684b1a7631987":")" + rest + R"(quillmere/v1/address/{alias}",)" +
           R"("0c4339ef99c2":")" + rest + R"(quillmere/v1/id/{alias}",)" +
           R"("759684b1a19a":")" + rest + R"(quillmere/v1/address/{alias}",)" +
           R"("2a40af698840":")" + rest + R"(quillmere/v1/p2p-destination/{alias}",)" +
           R"("5f1323cddf31":")" + rest + R"(quillmere/v1/receive-tx/{alias}",)" +
           R"("5c55a7fdb7bb":")" + rest + R"(quillmere/v1/receive-beef/{alias}",)" +
           R"("a9f510c16bde":")" + rest + R"(quillmere/v1/verify/{alias}/{pubkey}",)" +
           R"("6745385c3fc0":false}})";
  };
  const std::string pretty = document("https://shop.test/wp-json/");
  // A null "sent" means the plugin sent no document for that request.
  struct Case {
    const char* uri;
    const char* permalinks;
    Json sent;
  };
  const std::vector<Case> cases = {
      {"/.well-known/bsvalias", "pretty", pretty},
      {"/.well%2Dknown/bsvalias?x=1", "pretty", pretty},
      {"/.well-known/bsvalias", "plain", document("https://shop.test/index.php?rest_route=/")},
      {"/.well-known/bsvalias/", "pretty", nullptr},
      {"/blog/.well-known/bsvalias", "pretty", nullptr},
      {"/", "pretty", nullptr},
      {"/?rest_route=/.well-known/bsvalias", "plain", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uri) + " " + c.permalinks);
    // The home address ends in a slash here, while the expected addresses have a single one after
    // the host: the two must not be joined into "//".
    const Json report = runPlugin({{"call", "well_known"},
                                   {"uri", c.uri},
                                   {"home", "https://shop.test/"},
                                   {"permalinks", c.permalinks}});
    EXPECT_EQ(report["sent"], c.sent);
  }
}

// Before WordPress matches a paymail route: an encoded alias from a path is decoded, and a
// "+" that PHP turned into a space in a query is put back; other routes are left alone.
TEST(PluginBehaviourTest, PaymailRouteAliasesArriveAsTheyWereMeant) {
  // a%2Fb becomes a/b, which the alias pattern of the routes does not admit, so decoding doesn't
  // make it a name. "a b/c" keeps its space because more path follows the alias, and /name has no
  // alias to mend.
  struct Case {
    const char* route;
    const char* seen;
  } cases[] = {
      {"/quillmere/v1/id/alice", "/quillmere/v1/id/alice"},
      {"/quillmere/v1/id/a%2Bb", "/quillmere/v1/id/a+b"},
      {"/quillmere/v1/address/shop tips", "/quillmere/v1/address/shop+tips"},
      {"/quillmere/v1/id/a%2Fb", "/quillmere/v1/id/a/b"},
      {"/quillmere/v1/name", "/quillmere/v1/name"},
      {"/wp/v2/users/me one", "/wp/v2/users/me one"},
      {"/quillmere/v1/id/a b/c", "/quillmere/v1/id/a b/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    EXPECT_EQ(runPlugin({{"call", "parse_request"}, {"route", c.route}})["route"], c.seen);
  }
}

TEST(PluginBehaviourTest, RoutesThatChangeNamesNeedTheLoginCheck) {
  // Each entry is the route, its methods and its permission callback; __return_true is WordPress's
  // own function that lets everyone in. The list is compared whole and in order, so a new route
  // fails here until it is entered together with its check.
  EXPECT_EQ(
      runPlugin({{"call", "routes"}})["reply"],
      Json({"/status GET __return_true", "/name POST quillmere_allow",
            "/name DELETE quillmere_allow", "/id/(?P<alias>[A-Za-z0-9._+\\-]+) GET __return_true",
            "/address/(?P<alias>[A-Za-z0-9._+\\-]+) GET,POST __return_true",
            // What payers call: open to anyone, and none of it changes the names.
            "/p2p-destination/(?P<alias>[A-Za-z0-9._+\\-]+) POST __return_true",
            "/receive-tx/(?P<alias>[A-Za-z0-9._+\\-]+) POST __return_true",
            "/receive-beef/(?P<alias>[A-Za-z0-9._+\\-]+) POST __return_true",
            "/verify/(?P<alias>[A-Za-z0-9._+\\-]+)/(?P<pubkey>[^/]+) GET __return_true",
            "/profile/(?P<alias>[A-Za-z0-9._+\\-]+) GET __return_true"}));
}

TEST(PluginBehaviourTest, OnlyThePluginsRestRepliesAreMarkedNoStore) {
  // A cached status would go on showing the old names after a save or a removal.
  EXPECT_EQ(runPlugin({{"call", "no_store"}, {"route", "/quillmere/v1/status"}})["headers"],
            Json({{"Cache-Control", "no-store"}}));
  // PHP writes an empty array as [], so "no headers" arrives as an empty list and not as an empty
  // object.
  EXPECT_EQ(runPlugin({{"call", "no_store"}, {"route", "/wp/v2/posts"}})["headers"], Json::array());
}

// ---- The login ----------------------------------------------------------------------------

// The REST API's rules as WordPress stores them, first, then a post name's.
const Json RestRules = Json::array({
    {"^wp-json/?$", "index.php?rest_route=/"},
    {"^wp-json/(.*)?", "index.php?rest_route=/$matches[1]"},
    {"^index.php/wp-json/?$", "index.php?rest_route=/"},
    {"^index.php/wp-json/(.*)?", "index.php?rest_route=/$matches[1]"},
    {"([^/]+)(?:/([0-9]+))?/?$", "index.php?name=$matches[1]&page=$matches[2]"},
});

// Some servers do not pass the Authorization header on to PHP, so the same credentials come in a
// header of the plugin's own, which PHP shows as HTTP_X_QUILLMERE_AUTH. The plugin copies them to
// where WordPress looks, but leaves credentials that the server did supply untouched.
TEST(PluginBehaviourTest, AuthorisationHeaderShimFillsTheServersCredentials) {
  struct Case {
    const char* name;
    Json server;
    Json auth;
  };
  // Null stands for a variable that is not set. Bad credentials must leave all three so; none may
  // be filled halfway.
  const Json none = {
      {"PHP_AUTH_USER", nullptr}, {"PHP_AUTH_PW", nullptr}, {"HTTP_AUTHORIZATION", nullptr}};
  // The raw value is expected exactly as sent, with its capitals and extra spaces; only the user
  // and password are decoded from it. "admin:ab:cd" gives the user admin and the password ab:cd,
  // as a password may hold a colon and a user name may not. The REDIRECT_ form is what Apache
  // makes of a variable after an internal redirect, and it is used when the plain one is empty.
  auto filled = [](const char* user, const char* pass, const char* raw) {
    return Json({{"PHP_AUTH_USER", user}, {"PHP_AUTH_PW", pass}, {"HTTP_AUTHORIZATION", raw}});
  };
  // base64("admin:ab:cd") = YWRtaW46YWI6Y2Q=, base64(":pw") = OnB3, base64("admin") = YWRtaW4=
  const std::vector<Case> cases = {
      {"header, split at the first colon",
       {{"HTTP_X_QUILLMERE_AUTH", "Basic YWRtaW46YWI6Y2Q="}},
       filled("admin", "ab:cd", "Basic YWRtaW46YWI6Y2Q=")},
      {"scheme in any case, redirected header",
       {{"HTTP_X_QUILLMERE_AUTH", ""},
        {"REDIRECT_HTTP_X_QUILLMERE_AUTH", "bAsIc  YWRtaW46YWI6Y2Q= "}},
       filled("admin", "ab:cd", "bAsIc  YWRtaW46YWI6Y2Q= ")},
      {"server already has both",
       {{"PHP_AUTH_USER", "u"},
        {"PHP_AUTH_PW", "p"},
        {"HTTP_X_QUILLMERE_AUTH", "Basic YWRtaW46YWI6Y2Q="}},
       {{"PHP_AUTH_USER", "u"}, {"PHP_AUTH_PW", "p"}, {"HTTP_AUTHORIZATION", nullptr}}},
      {"not base64", {{"HTTP_X_QUILLMERE_AUTH", "Basic !!!!"}}, none},
      {"no user", {{"HTTP_X_QUILLMERE_AUTH", "Basic OnB3"}}, none},
      {"no colon", {{"HTTP_X_QUILLMERE_AUTH", "Basic YWRtaW4="}}, none},
      {"other scheme", {{"HTTP_X_QUILLMERE_AUTH", "Bearer YWRtaW46YWI6Y2Q="}}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json server = c.server;
    // A route of the plugin in each case, so that the header alone decides the outcome here; the
    // next test holds the header fixed and varies the route.
    server["REQUEST_URI"] = "/wp-json/quillmere/v1/name";
    EXPECT_EQ(runPlugin({{"call", "shim"}, {"server", server}, {"rewrite_rules", RestRules}})["auth"],
              c.auth);
  }
}

// The header stands in only on a request that WordPress will route to one of the plugin's
// routes, found as WordPress finds the route: a query or form variable rest_route first, else
// the path (after the folder of the site, or as path info) against the stored rules, as sent
// and then decoded.
TEST(PluginBehaviourTest, AuthorisationHeaderShimOnlyOnThePluginsOwnRoutes) {
  // Filled on any other route, the credentials would log the user in to a part of WordPress that
  // the plugin has no say in.
  struct Case {
    const char* name;
    Json request;  // added to the shim's call
    bool filled;
  };
  // With encoded slashes, the path as sent fits the post name rule at the end of the list, yet the
  // REST rule before it fits the decoded path. Each rule must therefore be tried both ways before
  // the next one; trying all rules on the raw path first would find a post. "quillmere2" shows
  // that the namespace has to end at a slash. A rest_route in the query or form outweighs the
  // path, but two that differ, or a list in place of a text, count as no route.
  const std::vector<Case> cases = {
      {"pretty route", {{"uri", "/wp-json/quillmere/v1/name"}}, true},
      {"pretty route with a query", {{"uri", "/wp-json/quillmere/v1/name?x=1"}}, true},
      {"route in capitals", {{"uri", "/wp-json/QUILLMERE/v1/name"}}, true},
      {"encoded slashes", {{"uri", "/wp-json%2Fquillmere%2Fv1%2Fname"}}, true},
      {"behind index.php", {{"uri", "/index.php/wp-json/quillmere/v1/name"}}, true},
      {"as path info",
       {{"uri", "/index.php/wp-json/quillmere/v1/name"},
        {"path_info", "/wp-json/quillmere/v1/name"}},
       true},
      {"site in a folder",
       {{"uri", "/blog/wp-json/quillmere/v1/name"}, {"home", "https://shop.test/blog"}},
       true},
      {"query variable",
       {{"uri", "/"}, {"get", {{"rest_route", "/quillmere/v1/name"}}}, {"rules", false}},
       true},
      {"form variable over another path",
       {{"uri", "/wp-json/wp/v2/users/me"}, {"post", {{"rest_route", "/quillmere/v1/name"}}}},
       true},
      {"another REST route", {{"uri", "/wp-json/wp/v2/users/me"}}, false},
      {"the REST index", {{"uri", "/wp-json/"}}, false},
      {"a namespace that starts like the plugin's", {{"uri", "/wp-json/quillmere2/v1"}}, false},
      {"another route in the query of the plugin's path",
       {{"uri", "/wp-json/quillmere/v1/name?rest_route=/wp/v2/users/me"},
        {"get", {{"rest_route", "/wp/v2/users/me"}}}},
       false},
      {"query and form variable that differ",
       {{"uri", "/"},
        {"get", {{"rest_route", "/quillmere/v1/name"}}},
        {"post", {{"rest_route", "/wp/v2/users/me"}}}},
       false},
      {"query variable as a list",
       {{"uri", "/"}, {"get", {{"rest_route", Json::array({"/quillmere/v1/name"})}}}},
       false},
      {"the plugin's name further on", {{"uri", "/wp-json/wp/v2/users/me/quillmere/v1"}}, false},
      {"a post's page", {{"uri", "/quillmere/v1/name"}}, false},
      {"the plugin's path on a site in another folder", {{"uri", "/blog/wp-json/quillmere/v1/name"}},
       false},
      {"plain permalinks: the path is no route",
       {{"uri", "/wp-json/quillmere/v1/name"}, {"rules", false}},
       false},
      {"not WordPress's front page",
       {{"uri", "/xmlrpc.php"}, {"get", {{"rest_route", "/quillmere/v1/name"}}}, {"entry", "other"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json server = {{"HTTP_X_QUILLMERE_AUTH", "Basic YWRtaW46YWI6Y2Q="},
                   {"REQUEST_URI", c.request["uri"]}};
    // The case is const, and reading an absent key of a const Json is undefined, so optional keys
    // are tested first. "uri" is read without a test and must be in every case.
    if (c.request.contains("path_info")) server["PATH_INFO"] = c.request["path_info"];
    Json call = {{"call", "shim"}, {"server", server}};
    // Rules are sent unless the case says "rules": false, which plays a site with plain
    // permalinks: no path leads to a route there, only rest_route does.
    if (c.request.value("rules", true)) call["rewrite_rules"] = RestRules;
    // These go to the stub under their own names, and an absent one is not sent at all, not even
    // as null.
    for (const char* key : {"get", "post", "home", "entry"}) {
      if (c.request.contains(key)) call[key] = c.request[key];
    }
    // The user alone tells whether the shim acted; an empty Json() is null, the variable left
    // unset.
    EXPECT_EQ(runPlugin(call)["auth"]["PHP_AUTH_USER"], c.filled ? Json("admin") : Json());
  }
}

TEST(PluginBehaviourTest, LoginCheckAdmitsOnlyAnAdministratorsApplicationPassword) {
  // The administrator's matching hash stands last, behind an empty one and a wrong one, so the
  // check has to go on past both. The empty one must not match a password that is empty after
  // cleaning, as in "only separators".
  const Json users = {
      {{"ID", 1},
       {"login", "admin"},
       {"email", "admin@shop.test"},
       {"admin", true},
       {"passwords", {"", "hash:other", "hash:abcd1234EFGH"}}},
      {{"ID", 2},
       {"login", "editor"},
       {"email", "ed@shop.test"},
       {"admin", false},
       {"passwords", {"hash:edit1234"}}},
  };
  auto refused = [](const char* code, const char* message, int status) {
    return Json({{"code", code}, {"message", message}, {"status", status}});
  };
  const Json missing =
      refused("quillmere_login", "Add the WordPress user and application password.", 401);
  // A reply of true admits the request and "user" is then the ID of the account; every refusal
  // expects 0, even when the password was right.
  struct Case {
    const char* name;
    Json body;
    bool apps;
    Json reply;
    int user;
    Json events;  // what WordPress's own login told its hooks, where the site has it
  };
  const Json none = Json::array();
  const Json wrongPassword =
      refused("incorrect_password", "WordPress refused that application password.", 401);
  // 403 and not 401: the password was accepted and the account lacks the role, so typing it again
  // would not help.
  const Json notAdmin = refused("quillmere_admin", "That user is not an Administrator.", 403);
  // WordPress shows an application password in groups of four, so spaces, dashes and line ends are
  // taken out: "abcd-1234-EFGH" with a line end becomes abcd1234EFGH. With nothing left, the
  // password is refused before WordPress's login is asked, hence no event. An unknown e-mail is
  // invalid_email to WordPress's hooks but is answered with the invalid_username text. For the
  // editor the login succeeds, and the role check after it refuses.
  const std::vector<Case> cases = {
      {"login name, password with its spaces",
       {{"login_user", " admin "}, {"login_pass", "abcd 1234 EFGH"}},
       true,
       true,
       1,
       {"authenticated admin"}},
      {"password with dashes and a pasted newline",
       {{"login_user", "admin"}, {"login_pass", "abcd-1234-EFGH\r\n"}},
       true,
       true,
       1,
       {"authenticated admin"}},
      {"only separators",
       {{"login_user", "admin"}, {"login_pass", " - \n"}},
       true,
       wrongPassword,
       0,
       none},
      {"e-mail in place of the login name",
       {{"login_user", "admin@shop.test"}, {"login_pass", "abcd1234EFGH"}},
       true,
       true,
       1,
       {"authenticated admin"}},
      {"no body", nullptr, true, missing, 0, none},
      {"no password", {{"login_user", "admin"}, {"login_pass", ""}}, true, missing, 0, none},
      {"user not text", {{"login_user", 1}, {"login_pass", "abcd1234EFGH"}}, true, missing, 0,
       none},
      {"application passwords off",
       {{"login_user", "admin"}, {"login_pass", "abcd1234EFGH"}},
       false,
       refused("quillmere_login", "This WordPress cannot use application passwords.", 401),
       0,
       none},
      {"unknown user",
       {{"login_user", "carol"}, {"login_pass", "abcd1234EFGH"}},
       true,
       refused("invalid_username",
               "WordPress does not know that user. Use the username from the profile page.", 401),
       0,
       {"failed invalid_username"}},
      {"unknown e-mail",
       {{"login_user", "carol@shop.test"}, {"login_pass", "abcd1234EFGH"}},
       true,
       refused("invalid_username",
               "WordPress does not know that user. Use the username from the profile page.", 401),
       0,
       {"failed invalid_email"}},
      {"wrong password",
       {{"login_user", "admin"}, {"login_pass", "abcd1234"}},
       true,
       wrongPassword,
       0,
       {"failed incorrect_password"}},
      {"right password of an editor",
       {{"login_user", "editor"}, {"login_pass", "edit1234"}},
       true,
       notAdmin,
       0,
       {"authenticated editor"}},
      {"right password of an editor, in groups",
       {{"login_user", "editor"}, {"login_pass", "edit 1234 "}},
       true,
       notAdmin,
       0,
       {"authenticated editor"}},
  };
  // WordPress's own login where it has one (5.6 on), and by hand with both of WordPress's
  // password checks where it has not: wp_check_password before 6.8, check_password from 6.8.
  enum Login { ByHand, ByHandCheckPassword, WordPressLogin };
  // Each case runs under all three logins with one expected reply and user, so what the desktop
  // program sees does not depend on the site's WordPress.
  for (Login login : {ByHand, ByHandCheckPassword, WordPressLogin}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (login == ByHand                ? ", wp_check_password"
                                          : login == ByHandCheckPassword ? ", check_password"
                                                                         : ", WordPress's login"));
      Json request = {{"call", "allow"},
                      {"users", users},
                      {"apps", c.apps},
                      {"checker", login == ByHandCheckPassword},
                      {"wp_login", login == WordPressLogin}};
      // A case without a body leaves "json" out, since a null there would be a body of its own.
      if (!c.body.is_null()) request["json"] = c.body;
      const Json report = runPlugin(request);
      EXPECT_EQ(report["reply"], c.reply);
      EXPECT_EQ(report["user"], c.user);
      // The hooks are told by WordPress's own login; a password checked by hand must report
      // nothing.
      EXPECT_EQ(report["events"], login == WordPressLogin ? c.events : none);
    }
  }
}

// WordPress asks the login check once for the request and again for each method of the route
// while it writes the Allow header; a security plugin must see one login, and its refusal of
// a right password is what the program shows, without markup.
TEST(PluginBehaviourTest, LoginThroughWordPressIsOneAttemptPerRequestAndKeepsItsRefusals) {
  const Json users = {{{"ID", 1},
                       {"login", "admin"},
                       {"email", "admin@shop.test"},
                       {"admin", true},
                       {"passwords", {"hash:abcd1234EFGH"}}}};
  // The status is fixed at 401, as this test has no user who lacks the role.
  auto refused = [](const char* code, const char* message) {
    return Json({{"code", code}, {"message", message}, {"status", 401}});
  };
  struct Case {
    const char* name;
    std::string pass;
    Json refuse;  // a security plugin's reason, null for none
    Json reply;
    Json events;
  };
  // With a reason given, its text is shown without the tags. " <br> " has nothing left once the
  // tags and spaces are gone, so the general wrong-password message takes its place and the
  // program never shows an empty one. In both cases the password is right and the refusal still
  // stands.
  const std::vector<Case> cases = {
      {"right password", "abcd1234EFGH", nullptr, true, {"authenticated admin"}},
      {"wrong password", "abcd1234", nullptr,
       refused("incorrect_password", "WordPress refused that application password."),
       {"failed incorrect_password"}},
      {"refused by a security plugin", "abcd1234EFGH",
       "<strong>Too many failed logins.</strong> Try again in an hour.",
       refused("quillmere_login", "Too many failed logins. Try again in an hour."),
       {"failed login_refused"}},
      {"refused without a reason", "abcd1234EFGH", " <br> ",
       refused("incorrect_password", "WordPress refused that application password."),
       {"failed login_refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asks the check three times within one PHP process, as WordPress does for one request. The
    // first result has to be kept: otherwise one mistyped password would count as three failures
    // with a plugin that limits logins.
    Json request = {{"call", "allow"},
                    {"users", users},
                    {"wp_login", true},
                    {"times", 3},
                    {"json", {{"login_user", "admin"}, {"login_pass", c.pass}}}};
    // Without the key no security plugin takes part, and the password alone decides.
    if (!c.refuse.is_null()) request["refuse"] = c.refuse;
    const Json report = runPlugin(request);
    EXPECT_EQ(report["reply"], c.reply);
    // The whole list is compared, so a second attempt would add an entry and fail here even where
    // the reply is right.
    EXPECT_EQ(report["events"], c.events);
  }
}

}  // namespace
}  // namespace quillmere
