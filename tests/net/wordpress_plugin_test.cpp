// The plugin on a real WordPress (scripts/wordpress: Debian's package on nginx, php-fpm and
// MariaDB) over real TLS: every route, what WordPress and the plugin answer to each login, and
// what bad input does to the stored names. Requests are raw, so each test chooses exactly
// what goes over the wire; the program's own request is used where its wire form matters.
#include <algorithm>
#include <string>
#include <vector>

#include "core/ascii_text.h"
#include "core/base58.h"
#include "core/hex.h"
#include "paymail/payment_destination.h"
#include "platform/platform.h"
#include "site/site_request.h"
#include "test_wallets.h"
#include "wordpress_site.h"

namespace quillmere {
namespace {

using test::basicCredentials;
using test::RawReply;
using test::rawRequest;

constexpr const char* Key = test::IdentityA;
constexpr const char* Address = test::PaymentAddressA0;
constexpr const char* OtherKey = test::IdentityB;
constexpr const char* OtherAddress = test::PaymentAddressB0;
constexpr const char* Api = "/wp-json/quillmere/v1";
constexpr const char* JsonType = "Content-Type: application/json";

Json row(const std::string& alias, const std::string& pubkey = Key,
         const std::string& address = Address, const std::string& house = "") {
  return {{"alias", alias}, {"pubkey", pubkey}, {"address", address}, {"house", house}};
}

Json rowsOption(const std::vector<Json>& rows) {
  return {{"rows", rows}};
}

Json errorBody(const std::string& code, const std::string& message, int status) {
  return {{"code", code}, {"message", message}, {"data", {{"status", status}}}};
}

// The payment destination of an address: its P2PKH script, and the address beside it.
Json destination(const std::string& address) {
  Hash160 hash{};
  EXPECT_TRUE(decodeP2pkhAddress(address, hash)) << address;
  return {{"output", "76a914" + hexEncode(hash) + "88ac"}, {"address", address}};
}

// WordPress 6.6 and later write "off" for an option that is not autoloaded, older ones "no".
bool notAutoloaded(const Json& autoload) {
  return autoload == "no" || autoload == "off";
}

class WordPressPluginTest : public test::WordPressTest {
 protected:
  // A name request as the program sends it, logged in as the administrator.
  Json nameBody(const std::string& alias) const {
    return {{"address", Address},
            {"alias", alias},
            {"house", ""},
            {"login_pass", wp().admin.password},
            {"login_user", wp().admin.login},
            {"pubkey", Key}};
  }
  RawReply send(const std::string& method, const std::string& path, const Json& body,
                std::vector<std::string> headers = {}) const {
    headers.push_back(JsonType);
    return rawRequest(method, url(path), headers, body.dump());
  }
  void store(const Json& value) const {
    ASSERT_TRUE(test::wordpressControl(wp(), {"option-set", value.dump()}));
  }
  Json stored() const { return test::storedOption(wp())["value"]; }
  // The login events (see WordPressSite::loginEvents) written since offset, without the "user"
  // ones unless asked for.
  std::vector<Json> loginEventsSince(std::size_t offset, bool users = false) const {
    std::vector<Json> events;
    const std::string text = test::textFrom(wp().loginEvents, offset);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      Json event = parseJson(text.substr(start, end - start));
      if (event.is_object() && (users || event["event"] != "user")) events.push_back(event);
      start = end + 1;
    }
    return events;
  }
  // Whom WordPress took the last request for uri to come from ("" for nobody), as the site's
  // must-use plugin wrote it down since offset; "(no request)" when none was for uri. With
  // credentials: the user of the Basic credentials PHP was handed instead.
  std::string userSeen(std::size_t offset, const std::string& uri,
                       bool credentials = false) const {
    std::string seen = "(no request)";
    for (const Json& event : loginEventsSince(offset, true)) {
      const Json& who = event[credentials ? "credentials" : "detail"];
      if (event["event"] == "user" && event["uri"] == uri) {
        seen = who.is_string() ? who.get<std::string>() : "(not a login)";
      }
    }
    return seen;
  }
  std::string statusAliases() const {
    const Json status = rawRequest("GET", url(std::string(Api) + "/status")).json();
    return status.is_object() ? status.value("alias", std::string("(no alias member)"))
                              : "(no status)";
  }
};

TEST_F(WordPressPluginTest, StatusRouteShowsTheCurrentPluginAndItsNames) {
  const std::string status = std::string(Api) + "/status";
  RawReply empty = rawRequest("GET", url(status));
  EXPECT_EQ(empty.status, 200);
  // The program recognises the plugin by these exact bytes.
  // The program recognises the plugin by these exact bytes; "home" says where WordPress is.
  EXPECT_EQ(
      empty.body,
      R"({"ok":true,"version":"0.001","login":"names","host":"shop.test","alias":"","set":false,)"
      R"("home":"https:\/\/shop.test"})");

  store(rowsOption({row("alice"), row("Bob")}));
  RawReply named = rawRequest("GET", url(status));
  EXPECT_EQ(named.status, 200);
  EXPECT_EQ(
      named.body,
      R"({"ok":true,"version":"0.001","login":"names","host":"shop.test","alias":"alice bob",)"
      R"("set":true,"home":"https:\/\/shop.test"})");
}

// The addresses are WordPress's own REST addresses: "/wp-json/..." with pretty permalinks,
// "/index.php?rest_route=..." with plain ones, where "/wp-json/" reaches no route.
TEST_F(WordPressPluginTest, WellKnownDocumentAnswersItsPathOnly) {
  const std::string pki = url("/wp-json/quillmere/v1/id/{alias}");
  const std::string pay = url("/wp-json/quillmere/v1/address/{alias}");
  // The keys of the first release, their standard 12-character ids, and the P2P routes; no
  // profile, since the site has no icon.
  const Json document = {
      {"bsvalias", "1.0"},
      {"capabilities",
       {{"pki", pki},
        {"0c4339ef99c2f5cc", pki},
        {"paymentDestination", pay},
        {"759684b1a7631987", pay},
        {"0c4339ef99c2", pki},
        {"759684b1a19a", pay},
        {"2a40af698840", url("/wp-json/quillmere/v1/p2p-destination/{alias}")},
        {"5f1323cddf31", url("/wp-json/quillmere/v1/receive-tx/{alias}")},
        {"5c55a7fdb7bb", url("/wp-json/quillmere/v1/receive-beef/{alias}")},
        {"a9f510c16bde", url("/wp-json/quillmere/v1/verify/{alias}/{pubkey}")},
        {"6745385c3fc0", false}}}};
  struct Case {
    const char* method;
    const char* target;
    bool served;
  } cases[] = {
      {"GET", "/.well-known/bsvalias", true},       {"GET", "/.well%2Dknown/bsvalias", true},
      {"GET", "/%2Ewell-known/bsvali%61s", true},   {"GET", "/.well-known/bsvalias?probe=1", true},
      {"POST", "/.well-known/bsvalias", true},      {"GET", "/.well-known/bsvalias/", false},
      {"GET", "/.well-known/bsvalias.json", false}, {"GET", "/shop/.well-known/bsvalias", false},
      {"GET", "/.well-known/bsvalias%2F", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    RawReply reply = rawRequest(c.method, url(c.target));
    if (c.served) {
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
      EXPECT_EQ(reply.json(), document) << reply.body;
      // Compact and with slashes as they are, like every reply of the plugin.
      EXPECT_NE(reply.body.find(R"("pki":")" + pki + R"(")"), std::string::npos) << reply.body;
    } else {
      // With plain permalinks WordPress answers a path it has no page for with its front page
      // or a redirect there.
      if (wp().plainPermalinks) {
        EXPECT_TRUE(reply.status == 200 || reply.status == 301) << reply.status;
      } else {
        EXPECT_EQ(reply.status, 404);
      }
      EXPECT_EQ(reply.body.find("bsvalias"), std::string::npos) << reply.body;
    }
  }
  // The site's other name serves the same document, still naming the site's own host.
  EXPECT_EQ(rawRequest("GET", wp().siteNoAuth + "/.well-known/bsvalias").json(), document);
}

// Both methods of "/name" share the permission check, which reads the login from the body; a
// refused request changes nothing.
TEST_F(WordPressPluginTest, NameRoutesTakeOnlyAnAdministratorsApplicationPassword) {
  const test::WordPressLogin& admin = wp().admin;
  const test::WordPressLogin& editor = wp().editor;
  const test::WordPressLogin& subscriber = wp().subscriber;
  std::string compact = admin.password;
  std::erase(compact, ' ');
  std::string dashed = admin.password;
  std::replace(dashed.begin(), dashed.end(), ' ', '-');
  // One made over WordPress's REST API, and one kept as WordPress before 6.8 kept them (a
  // site upgraded since).
  const RawReply made =
      rawRequest("POST", url("/wp-json/wp/v2/users/me/application-passwords"),
                 {JsonType, "Authorization: " + basicCredentials(admin.login, admin.password)},
                 R"({"name":"made over REST"})");
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string overRest = made.json().value("password", std::string());
  std::string older;
  ASSERT_TRUE(test::wordpressControl(wp(), {"app-password", admin.login, "old"}, &older));
  while (!older.empty() && older.back() == '\n') older.pop_back();
  ASSERT_FALSE(older.empty());
  const std::string shouted = toUpperAscii(admin.password);
  const Json missing = nullptr;
  const std::string huge(100000, 'a');
  // Program: the case's login also as Basic credentials in both headers, as siteRequest sends
  // it; WrongHeaders: the administrator with a wrong password in both headers.
  enum Headers { None, Program, WrongHeaders };
  struct Case {
    const char* what;
    Json user;  // null: no "login_user" member
    Json pass;  // null: no "login_pass" member
    Headers headers;
    int status;
    Json error;  // empty: allowed
  };
  const Json wrong =
      errorBody("incorrect_password", "WordPress refused that application password.", 401);
  const Json notAdmin = errorBody("quillmere_admin", "That user is not an Administrator.", 403);
  const Json unknown =
      errorBody("invalid_username",
                "WordPress does not know that user. Use the username from the profile page.", 401);
  const Json noLogin =
      errorBody("quillmere_login", "Add the WordPress user and application password.", 401);
  const std::vector<Case> cases = {
      {"administrator, password as WordPress shows it", admin.login, admin.password, None, 200, {}},
      {"administrator, password without spaces", admin.login, compact, None, 200, {}},
      {"administrator, password with dashes", admin.login, dashed, None, 200, {}},
      {"administrator, password pasted with a space after it",
       admin.login,
       admin.password + " ",
       None,
       200,
       {}},
      {"administrator, password pasted with a newline",
       admin.login,
       admin.password + "\r\n",
       Program,
       200,
       {}},
      {"administrator, password made over the REST API", admin.login, overRest, Program, 200, {}},
      {"administrator, password made before WordPress 6.8", admin.login, older, None, 200, {}},
      {"administrator by e-mail", admin.email, admin.password, None, 200, {}},
      {"administrator, login with spaces around",
       "  " + admin.login + " ",
       admin.password,
       None,
       200,
       {}},
      {"administrator, as the program sends it", admin.login, admin.password, Program, 200, {}},
      {"administrator in the body, a wrong password in the headers",
       admin.login,
       admin.password,
       WrongHeaders,
       200,
       {}},
      {"editor", editor.login, editor.password, None, 403, notAdmin},
      {"subscriber", subscriber.login, subscriber.password, None, 403, notAdmin},
      {"subscriber, password with dashes and a newline", subscriber.login,
       [&] {
         std::string pass = subscriber.password;
         std::replace(pass.begin(), pass.end(), ' ', '-');
         return pass + "\n";
       }(),
       Program, 403, notAdmin},
      {"editor by e-mail, as the program sends it", editor.email, editor.password, Program, 403,
       notAdmin},
      {"administrator with the editor's password", admin.login, editor.password, None, 401, wrong},
      {"administrator with a wrong password", admin.login, "abcd efgh ijkl mnop qrst uvwx", Program,
       401, wrong},
      {"administrator with the password in capitals", admin.login, shouted, None, 401, wrong},
      {"administrator with a huge password", admin.login, huge, None, 401, wrong},
      {"unknown user", "nobody", admin.password, None, 401, unknown},
      {"unknown e-mail", "nobody@shop.test", admin.password, None, 401, unknown},
      {"huge user name", huge, admin.password, None, 401, unknown},
      {"no user", missing, admin.password, None, 401, noLogin},
      {"no password", admin.login, missing, None, 401, noLogin},
      {"empty password", admin.login, "", None, 401, noLogin},
      {"user of spaces", "   ", admin.password, None, 401, noLogin},
      {"user as a list", Json::array({admin.login}), admin.password, None, 401, noLogin},
      {"password as a number", admin.login, 123456, None, 401, noLogin},
      {"login in the headers only", missing, missing, Program, 401, noLogin},
  };
  const Json before = rowsOption({row("keep")});
  store(before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> headers;
    if (c.headers != None) {
      std::string user = admin.login, pass = "wrong-password-0000";
      if (c.headers == Program) {
        user = c.user.is_string() ? c.user.get<std::string>() : admin.login;
        pass = c.pass.is_string() ? c.pass.get<std::string>() : admin.password;
      }
      headers = {"Authorization: " + basicCredentials(user, pass),
                 "X-Quillmere-Auth: " + basicCredentials(user, pass)};
    }
    for (const char* method : {"POST", "DELETE"}) {
      SCOPED_TRACE(method);
      const bool post = std::string(method) == "POST";
      Json body = nameBody(post ? "newname" : (c.error.empty() ? "newname" : "keep"));
      body.erase("login_user");
      body.erase("login_pass");
      if (!c.user.is_null()) body["login_user"] = c.user;
      if (!c.pass.is_null()) body["login_pass"] = c.pass;
      RawReply reply = send(method, std::string(Api) + "/name", body, headers);
      EXPECT_EQ(reply.status, c.status) << reply.body;
      if (c.error.empty()) {
        EXPECT_EQ(reply.json()["aliases"],
                  post ? Json({"keep", "newname"}) : Json::array({"keep"}));
      } else {
        EXPECT_EQ(reply.json(), c.error);
      }
    }
    EXPECT_EQ(stored(), before);
  }
}

TEST_F(WordPressPluginTest, SaveStoresAUsableNameAndRefusesTheRest) {
  const std::string longAlias(64, 'n');
  const Json notUsable = errorBody("quillmere_bad", "That name is not usable.", 400);
  struct Case {
    const char* what;
    Json changes;       // members replacing those of a good request; null removes one
    std::string query;  // appended to the route
    Json row;           // the row stored, or null when the request is refused
  };
  const Json none = nullptr;
  const std::vector<Case> cases = {
      {"a plain name", {}, "", row("shop")},
      {"letter case", {{"alias", "Shop.Owner"}}, "", row("shop.owner")},
      {"spaces around",
       {{"alias", "  tips "}, {"address", std::string(" ") + Address + "\n"}},
       "",
       row("tips")},
      {"every allowed character", {{"alias", "a+b.c_d-9"}}, "", row("a+b.c_d-9")},
      {"64 characters", {{"alias", longAlias}}, "", row(longAlias)},
      {"a number as text stays text", {{"alias", "7"}}, "", row("7")},
      {"key in capitals",
       {{"pubkey", "02DED4E1E697BC768D79DD3F5C95CD56F332FDCF483C2A36933BA6C81D29BCF8B4"}},
       "",
       row("shop")},
      {"shortest address",
       {{"address", "1" + std::string(25, 'z')}},
       "",
       row("shop", Key, "1" + std::string(25, 'z'))},
      {"longest address",
       {{"address", "1" + std::string(34, 'z')}},
       "",
       row("shop", Key, "1" + std::string(34, 'z'))},
      {"house name",
       {{"house", "Shopper@Kivo.Example"}},
       "",
       row("shop", Key, Address, "shopper@kivo.example")},
      {"house on another domain", {{"house", "shopper@other.test"}}, "", row("shop")},
      {"house on a longer domain", {{"house", "shopper@kivo.example.test"}}, "", row("shop")},
      {"house without a handle", {{"house", "@kivo.example"}}, "", row("shop")},
      {"house as a list", {{"house", Json::array({"shopper@kivo.example"})}}, "", row("shop")},
      {"no house", {{"house", none}}, "", row("shop")},
      {"alias in the query", {{"alias", none}}, "?alias=Query", row("query")},
      {"no alias", {{"alias", none}}, "", none},
      {"empty alias", {{"alias", ""}}, "", none},
      {"65 characters", {{"alias", longAlias + "n"}}, "", none},
      {"a dot", {{"alias", "."}}, "", none},
      {"two dots", {{"alias", ".."}}, "", none},
      {"dots around a name", {{"alias", ".shop."}}, "", row(".shop.")},
      {"huge alias", {{"alias", std::string(200000, 'a')}}, "", none},
      {"path", {{"alias", "../shop"}}, "", none},
      {"slash", {{"alias", "a/b"}}, "", none},
      {"HTML", {{"alias", "<b>shop</b>"}}, "", none},
      {"space inside", {{"alias", "my shop"}}, "", none},
      {"a whole paymail", {{"alias", "shop@shop.test"}}, "", none},
      {"letters beyond ASCII", {{"alias", "caf\xc3\xa9"}}, "", none},
      {"alias as a number", {{"alias", 7}}, "", none},
      {"alias as a list", {{"alias", Json::array({"shop"})}}, "", none},
      {"alias as an object", {{"alias", {{"a", "shop"}}}}, "", none},
      {"alias true", {{"alias", true}}, "", none},
      {"bytes that are not UTF-8", {{"alias", none}}, "?alias=%FF%FE", none},
      {"key one digit short", {{"pubkey", std::string(Key).substr(1)}}, "", none},
      {"key one digit long", {{"pubkey", std::string(Key) + "0"}}, "", none},
      {"key not hexadecimal", {{"pubkey", "02" + std::string(64, 'g')}}, "", none},
      {"no key", {{"pubkey", none}}, "", none},
      {"address with 0", {{"address", "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMF0"}}, "", none},
      {"address with l", {{"address", "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFl"}}, "", none},
      {"address with O", {{"address", "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFO"}}, "", none},
      {"script address", {{"address", "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"}}, "", none},
      {"address too short", {{"address", "1" + std::string(24, 'z')}}, "", none},
      {"address too long", {{"address", "1" + std::string(35, 'z')}}, "", none},
      {"no address", {{"address", none}}, "", none},
      {"address as a number", {{"address", 1}}, "", none},
  };
  const Json before = rowsOption({row("keep")});
  store(before);
  bool changed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (changed) store(before);
    changed = !c.row.is_null();
    Json body = nameBody("shop");
    for (const auto& [member, value] : c.changes.items()) {
      if (value.is_null())
        body.erase(member);
      else
        body[member] = value;
    }
    RawReply reply = send("POST", std::string(Api) + "/name" + c.query, body);
    if (c.row.is_null()) {
      EXPECT_EQ(reply.status, 400);
      EXPECT_EQ(reply.json(), notUsable) << reply.body;
      EXPECT_EQ(stored(), before);
    } else {
      const std::string alias = c.row["alias"];
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.body, R"({"ok":true,"paymail":")" + alias +
                                R"(@shop.test","host":"shop.test","aliases":["keep",")" + alias +
                                R"("]})");
      EXPECT_EQ(stored(), rowsOption({row("keep"), c.row}));
    }
  }
}

TEST_F(WordPressPluginTest, SaveReplacesTheRowOfTheSameNameInPlace) {
  const std::string route = std::string(Api) + "/name";
  ASSERT_EQ(send("POST", route, nameBody("alice")).status, 200);
  ASSERT_EQ(send("POST", route, nameBody("bob")).status, 200);

  Json again = nameBody("ALICE");
  again["pubkey"] = OtherKey;
  again["address"] = OtherAddress;
  RawReply replaced = send("POST", route, again);
  EXPECT_EQ(replaced.status, 200);
  EXPECT_EQ(replaced.json()["aliases"], Json({"alice", "bob"}));
  EXPECT_EQ(stored(), rowsOption({row("alice", OtherKey, OtherAddress), row("bob")}));

  // The same request again leaves the option as it was, which WordPress reports as "not
  // updated"; the plugin must still answer success, every time.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    RawReply repeated = send("POST", route, nameBody("bob"));
    EXPECT_EQ(repeated.status, 200) << repeated.body;
    EXPECT_EQ(repeated.json()["aliases"], Json({"alice", "bob"}));
  }
  const Json option = test::storedOption(wp());
  EXPECT_EQ(option["value"], rowsOption({row("alice", OtherKey, OtherAddress), row("bob")}));
  // Paymail lookups read the option on demand; it is not loaded on every page.
  EXPECT_TRUE(notAutoloaded(option["autoload"])) << option["autoload"];
}

TEST_F(WordPressPluginTest, RemoveDropsTheNameAndAcceptsOnesThatAreNotThere) {
  store(rowsOption({row("alice"), row("bob"), row("carol")}));
  const Json refused = errorBody("quillmere_bad", "Type the name to remove.", 400);
  struct Step {
    const char* what;
    Json alias;    // null: no "alias" member
    Json aliases;  // the reply's list, or null when refused
  } steps[] = {
      {"in capitals", "BOB", {"alice", "carol"}},
      {"the same again", "bob", {"alice", "carol"}},
      {"never stored", "nobody", {"alice", "carol"}},
      {"a path", "../alice", nullptr},
      {"HTML", "<alice>", nullptr},
      {"65 characters", std::string(65, 'a'), nullptr},
      {"dots only", "..", nullptr},
      {"a number", 7, nullptr},
      {"missing", nullptr, nullptr},
      {"spaces around", "  Alice ", {"carol"}},
      {"the last one", "carol", Json::array()},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const Json before = stored();
    Json body = {{"login_pass", wp().admin.password}, {"login_user", wp().admin.login}};
    if (!s.alias.is_null()) body["alias"] = s.alias;
    RawReply reply = send("DELETE", std::string(Api) + "/name", body);
    if (s.aliases.is_null()) {
      EXPECT_EQ(reply.status, 400);
      EXPECT_EQ(reply.json(), refused) << reply.body;
      EXPECT_EQ(stored(), before);
    } else {
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.json(), Json({{"ok", true}, {"aliases", s.aliases}})) << reply.body;
    }
  }
  EXPECT_EQ(stored(), rowsOption({}));
  EXPECT_EQ(rawRequest("GET", url(std::string(Api) + "/status")).json()["set"], false);
}

TEST_F(WordPressPluginTest, PaymailRoutesAnswerForStoredNamesInAnyLetterCase) {
  store(rowsOption({row("alice"), row("a+b", OtherKey, OtherAddress),
                    row("unpayable", Key, "1" + std::string(25, 'z'))}));
  const Json alice = {{"bsvalias", "1.0"}, {"handle", "alice@shop.test"}, {"pubkey", Key}};
  const Json plus = {{"bsvalias", "1.0"}, {"handle", "a+b@shop.test"}, {"pubkey", OtherKey}};
  const Json miss = errorBody("quillmere_miss", "No paymail.", 404);
  const Json payer = {{"senderName", "Bob"}, {"amount", 1}, {"purpose", "tip"}, {"alias", "a+b"}};
  struct Case {
    const char* method;
    std::string path;
    Json body;
    int status;
    Json reply;  // null: only the status is checked (WordPress's own "no route")
  };
  const std::string id = std::string(Api) + "/id/";
  const std::string address = std::string(Api) + "/address/";
  const std::vector<Case> cases = {
      {"GET", id + "alice", nullptr, 200, alice},
      {"GET", id + "ALICE", nullptr, 200, alice},
      {"GET", id + "aLiCe", nullptr, 200, alice},
      {"GET", id + "a+b", nullptr, 200, plus},
      {"GET", id + "A%2bB", nullptr, 200, plus},
      {"GET", id + "%61lice", nullptr, 200, alice},
      {"GET", address + "alice", nullptr, 200, destination(Address)},
      {"POST", address + "ALICE", payer, 200, destination(Address)},
      {"POST", address + "a%2Bb", payer, 200, destination(OtherAddress)},
      // The name comes from the route: a member or query of the same name changes nothing.
      {"GET", address + "alice?alias=a%2Bb", nullptr, 200, destination(Address)},
      {"GET", id + "carol", nullptr, 404, miss},
      {"POST", address + "carol", payer, 404, miss},
      // An address that gives no script cannot be paid.
      {"POST", address + "unpayable", payer, 404, miss},
      {"GET", id + "alice.test", nullptr, 404, miss},
      {"GET", id + "a%2Fb", nullptr, 404, nullptr},
      {"GET", id + "%3Calice%3E", nullptr, 404, nullptr},
      {"GET", id, nullptr, 404, nullptr},
      {"DELETE", id + "alice", nullptr, 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    RawReply reply =
        c.body.is_null() ? rawRequest(c.method, url(c.path)) : send(c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (!c.reply.is_null()) {
      EXPECT_EQ(reply.json(), c.reply) << reply.body;
    }
  }
}

// The program's own check of a name reads the destination the way payers do: from the script,
// which must pay the stored address whatever the address beside it says.
TEST_F(WordPressPluginTest, PaymentDestinationCheckReadsTheScriptOfTheStoredAddress) {
  store(rowsOption({row("alice", Key, OtherAddress)}));
  RawReply reply = rawRequest("POST", url(std::string(Api) + "/address/alice"), {JsonType},
                              buildPaymentDestinationRequest());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json answer = reply.json();
  ASSERT_TRUE(answer.is_object()) << reply.body;
  const std::vector<PaymentOutput> stored = {{OtherAddress, 1}};
  struct Case {
    const char* what;
    Json reply;
    std::vector<PaymentOutput> outputs;  // empty: refused
  };
  Json scriptOnly = answer;
  scriptOnly.erase("address");
  Json addressOnly = answer;
  addressOnly.erase("output");
  Json otherAddress = answer;
  otherAddress["address"] = Address;
  const std::vector<Case> cases = {
      {"the reply as served", answer, stored},
      {"its script alone", scriptOnly, stored},
      {"its address alone", addressOnly, {}},
      {"its script beside another address", otherAddress, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PaymentOutput> outputs;
    std::string error;
    EXPECT_EQ(parsePaymentDestinationReply(c.reply.dump(), outputs, error), !c.outputs.empty())
        << error;
    EXPECT_EQ(outputs, c.outputs);
  }
}

// A payer that knows nothing of WordPress: the well-known document, then only the addresses
// it gives, with the alias put in as it is, on either permalink setting.
TEST_F(WordPressPluginTest, PayerFindsTheNameThroughTheCapabilityDocumentAlone) {
  store(rowsOption({row("alice"), row("shop+tips", OtherKey, OtherAddress)}));
  const RawReply document = rawRequest("GET", wp().site + "/.well-known/bsvalias");
  ASSERT_EQ(document.status, 200) << document.body;
  const Json capabilities = document.json()["capabilities"];
  ASSERT_TRUE(capabilities.is_object()) << document.body;
  auto expand = [](std::string pattern, const std::string& alias) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{alias}", alias}, {"{domain.tld}", "shop.test"}})
      for (std::size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key))
        pattern.replace(at, key.size(), value);
    return pattern;
  };
  struct Case {
    std::string alias;
    std::string pubkey;
    std::string address;
  } cases[] = {{"alice", Key, Address}, {"shop+tips", OtherKey, OtherAddress}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    for (const char* pki : {"pki", "0c4339ef99c2f5cc", "0c4339ef99c2"}) {
      const RawReply key =
          rawRequest("GET", expand(capabilities.value(pki, std::string()), c.alias));
      EXPECT_EQ(key.status, 200) << key.body;
      EXPECT_EQ(key.json().value("pubkey", std::string()), c.pubkey) << key.body;
      EXPECT_EQ(key.json().value("handle", std::string()), c.alias + "@shop.test");
    }
    const Json payer = {{"senderName", "Bob"},
                        {"senderHandle", "bob@pay.test"},
                        {"dt", "2026-12-18T12:00:00Z"},
                        {"amount", 1000},
                        {"purpose", "tip"}};
    for (const char* destination : {"paymentDestination", "759684b1a7631987", "759684b1a19a"}) {
      const RawReply paid =
          rawRequest("POST", expand(capabilities.value(destination, std::string()), c.alias),
                     {JsonType}, payer.dump());
      EXPECT_EQ(paid.status, 200) << paid.body;
      EXPECT_EQ(paid.json().value("address", std::string()), c.address) << paid.body;
      // What a payer's wallet pays is the script.
      std::vector<PaymentOutput> outputs;
      std::string error;
      EXPECT_TRUE(parsePaymentDestinationReply(paid.body, outputs, error)) << error;
      EXPECT_EQ(outputs, (std::vector<PaymentOutput>{{c.address, 1}}));
    }
  }
}

// What an earlier release stored, or what another hand left in the option, is read as far as
// it makes sense and written back in the current layout by the next change.
TEST_F(WordPressPluginTest, StoredOptionIsReadInEitherLayoutAndRewrittenInTheCurrentOne) {
  struct Case {
    const char* what;
    Json option;
    std::string aliases;  // of "/status" before the change
    Json rewritten;       // the option after adding "new"
  };
  const std::vector<Case> cases = {
      {"the older single row",
       {{"alias", "Legacy"}, {"pubkey", Key}, {"address", Address}, {"house", "old@kivo.example"}},
       "legacy",
       rowsOption({row("legacy", Key, Address, "old@kivo.example"), row("new")})},
      {"a single row with members of its own and some missing",
       {{"alias", "Old"}, {"pubkey", Key}, {"note", "x"}},
       "old",
       rowsOption({row("old", Key, ""), row("new")})},
      {"rows with unusable ones and a repeat",
       {{"rows",
         {row("Bob"), "x", {{"alias", 5}}, {{"alias", ""}}, row("dora"), row("BOB", OtherKey)}}},
       "bob dora",
       rowsOption({row("bob", OtherKey), row("dora"), row("new")})},
      {"not an array", "junk", "", rowsOption({row("new")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.option);
    EXPECT_EQ(statusAliases(), c.aliases);
    if (!c.aliases.empty()) {
      const std::string first = c.aliases.substr(0, c.aliases.find(' '));
      RawReply found = rawRequest("GET", url(std::string(Api) + "/id/" + first));
      EXPECT_EQ(found.status, 200) << found.body;
      EXPECT_EQ(found.json()["handle"], first + "@shop.test");
    }
    RawReply added = send("POST", std::string(Api) + "/name", nameBody("new"));
    EXPECT_EQ(added.status, 200) << added.body;
    const Json option = test::storedOption(wp());
    EXPECT_EQ(option["value"], c.rewritten);
    EXPECT_TRUE(notAutoloaded(option["autoload"])) << option["autoload"];
  }
}

TEST_F(WordPressPluginTest, PluginRepliesTellCachesNotToStoreThem) {
  store(rowsOption({row("alice")}));
  const std::string auth =
      "Authorization: " + basicCredentials(wp().admin.login, wp().admin.password);
  Json wrongLogin = nameBody("alice");
  wrongLogin["login_pass"] = "wrong";
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    Json body;
    std::vector<std::string> headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"status", "GET", std::string(Api) + "/status", nullptr, {}, 200},
      {"key", "GET", std::string(Api) + "/id/alice", nullptr, {}, 200},
      {"missing name", "GET", std::string(Api) + "/id/nobody", nullptr, {}, 404},
      {"destination", "POST", std::string(Api) + "/address/alice", Json::object(), {}, 200},
      // A logged-in request gets WordPress's no-cache headers first.
      {"name, logged in", "POST", std::string(Api) + "/name", nameBody("bob"), {auth}, 200},
      {"refused login", "POST", std::string(Api) + "/name", wrongLogin, {}, 401},
      {"removal", "DELETE", std::string(Api) + "/name", nameBody("bob"), {auth}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawReply reply = c.body.is_null() ? rawRequest(c.method, url(c.path), c.headers)
                                      : send(c.method, c.path, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    // One header: a cache that met two would be free to pick the weaker.
    EXPECT_EQ(reply.headerValues("cache-control"), std::vector<std::string>{"no-store"});
  }
  // WordPress's own routes keep their caching.
  EXPECT_NE(rawRequest("GET", url("/wp-json/")).header("cache-control"), "no-store");
}

// www.shop.test is the same site behind a server that drops Authorization before PHP; the
// plugin turns X-Quillmere-Auth back into the server's credentials on its own routes, so
// WordPress's own application-password login sees the user (as the site's must-use plugin
// writes down at the end of the request).
TEST_F(WordPressPluginTest, LoginHeaderStandsInForAnAuthorizationTheServerDropped) {
  ASSERT_FALSE(wp().loginEvents.empty()) << "scripts/wordpress records no logins";
  const test::WordPressLogin& admin = wp().admin;
  const std::string good = basicCredentials(admin.login, admin.password);
  const std::string status = test::restPath(wp(), "/quillmere/v1/status");
  struct Case {
    const char* what;
    std::string site;
    std::vector<std::string> headers;
    std::string slug;  // the user WordPress sees, empty for none
  };
  const std::vector<Case> cases = {
      {"Authorization on the plain server", wp().site, {"Authorization: " + good}, "admin"},
      {"Authorization where it is dropped", wp().siteNoAuth, {"Authorization: " + good}, ""},
      {"the login header where Authorization is dropped",
       wp().siteNoAuth,
       {"X-Quillmere-Auth: " + good},
       "admin"},
      {"both, as the program sends them",
       wp().siteNoAuth,
       {"Authorization: " + good, "X-Quillmere-Auth: " + good},
       "admin"},
      {"lower-case scheme",
       wp().siteNoAuth,
       {"X-Quillmere-Auth: basic " + good.substr(6)},
       "admin"},
      {"the editor",
       wp().siteNoAuth,
       {"X-Quillmere-Auth: " + basicCredentials(wp().editor.login, wp().editor.password)},
       "editor"},
      {"wrong password",
       wp().siteNoAuth,
       {"X-Quillmere-Auth: " + basicCredentials(admin.login, "abcd efgh ijkl mnop qrst uvwx")},
       ""},
      {"not Base64", wp().siteNoAuth, {"X-Quillmere-Auth: Basic !!!!"}, ""},
      {"no colon", wp().siteNoAuth, {"X-Quillmere-Auth: Basic YWRtaW4="}, ""},
      {"no user",
       wp().siteNoAuth,
       {"X-Quillmere-Auth: " + basicCredentials("", admin.password)},
       ""},
      {"another scheme", wp().siteNoAuth, {"X-Quillmere-Auth: Bearer " + good.substr(6)}, ""},
      // Credentials the server did hand over win over the header.
      {"a wrong Authorization the server kept",
       wp().site,
       {"Authorization: " + basicCredentials(admin.login, "wrong"), "X-Quillmere-Auth: " + good},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t offset = test::fileSize(wp().loginEvents);
    RawReply reply = rawRequest("GET", c.site + status, c.headers);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(userSeen(offset, status), c.slug);
  }

  // The program's own request works through that server too.
  SiteReply posted =
      siteRequest("POST", test::siteUrl(wp(), wp().siteNoAuth, std::string(Api) + "/name"),
                  nameBody("alice").dump(), admin.login, admin.password);
  EXPECT_EQ(posted.status, 200) << posted.body;
  EXPECT_EQ(statusAliases(), "alice");
}

// The login header opens the plugin's own routes only: WordPress's other REST routes and its
// other entry points (XML-RPC above all) do not take it, however the address is dressed up;
// the route is the one WordPress itself would serve. Seen twice: whom WordPress took the
// request to come from, and the Basic credentials PHP holds for any other plugin to read
// (WordPress itself logs no one in from them on XML-RPC, but a plugin may).
TEST_F(WordPressPluginTest, LoginHeaderIsTakenOnlyOnThePluginsOwnRoutes) {
  ASSERT_FALSE(wp().loginEvents.empty()) << "scripts/wordpress records no logins";
  const std::vector<std::string> header = {
      "X-Quillmere-Auth: " + basicCredentials(wp().admin.login, wp().admin.password)};
  const std::string form = "Content-Type: application/x-www-form-urlencoded";
  const std::string call =
      R"(<?xml version="1.0"?><methodCall><methodName>demo.sayHello</methodName></methodCall>)";
  struct Case {
    const char* what;
    std::string method;
    std::string uri;  // as sent, on www.shop.test
    std::vector<std::string> headers;
    std::string body;
    bool ours;         // the plugin's route: WordPress sees the administrator
    bool prettyOnly;   // a path that routes only with pretty permalinks
  };
  const std::vector<Case> cases = {
      {"the plugin's route", "GET", "/wp-json/quillmere/v1/status", {}, "", true, true},
      {"the plugin's route as a query", "GET", "/?rest_route=/quillmere/v1/status", {}, "", true,
       false},
      {"the plugin's route as a query of index.php", "GET",
       "/index.php?rest_route=/quillmere/v1/status", {}, "", true, false},
      {"the plugin's route in capitals, which WordPress serves", "GET",
       "/wp-json/QUILLMERE/v1/status", {}, "", true, true},
      {"the plugin's route with encoded slashes", "GET", "/wp-json%2Fquillmere%2Fv1%2Fstatus", {},
       "", true, true},
      {"the plugin's route behind index.php", "GET", "/index.php/wp-json/quillmere/v1/status", {},
       "", true, true},
      {"another REST route", "GET", "/wp-json/wp/v2/users/me", {}, "", false, true},
      {"another REST route as a query", "GET", "/?rest_route=/wp/v2/users/me", {}, "", false,
       false},
      {"another route in the query of the plugin's path", "GET",
       "/wp-json/quillmere/v1/status?rest_route=/wp/v2/users/me", {}, "", false, false},
      {"another route in a form over the plugin's path", "POST", "/wp-json/quillmere/v1/status",
       {form}, "rest_route=/wp/v2/users/me", false, false},
      {"another route with the plugin's name further on", "GET",
       "/wp-json/wp/v2/users/me?x=/quillmere/v1/status", {}, "", false, false},
      {"a namespace that only starts like the plugin's", "GET", "/?rest_route=/quillmere-x/v1",
       {}, "", false, false},
      {"another route encoded after the plugin's name", "GET",
       "/wp-json/wp%2Fv2%2Fusers%2Fme?q=/wp-json/quillmere/", {}, "", false, false},
      {"XML-RPC", "POST", "/xmlrpc.php", {"Content-Type: text/xml"}, call, false, false},
      {"XML-RPC with the plugin's route as a query", "POST",
       "/xmlrpc.php?rest_route=/quillmere/v1/status", {"Content-Type: text/xml"}, call, false,
       false},
      {"the login page with the plugin's route as a query", "GET",
       "/wp-login.php?rest_route=/quillmere/v1/status", {}, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> headers = header;
    headers.insert(headers.end(), c.headers.begin(), c.headers.end());
    const std::size_t offset = test::fileSize(wp().loginEvents);
    const RawReply reply = rawRequest(c.method, wp().siteNoAuth + c.uri, headers, c.body);
    const std::string seen = userSeen(offset, c.uri);
    // Apache refuses an encoded slash in a path itself, by default: WordPress never sees it.
    if (seen == "(no request)" && c.uri.find("%2F") != std::string::npos) {
      EXPECT_EQ(reply.status, 404) << reply.body;
      continue;
    }
    const bool routed = c.ours && (!c.prettyOnly || !wp().plainPermalinks);
    EXPECT_EQ(seen, routed ? wp().admin.login : "");
    EXPECT_EQ(userSeen(offset, c.uri, true), routed ? wp().admin.login : "");
  }
}

// The login is WordPress's own application-password login: the profile shows the password
// used, and what a security plugin hooks into sees each attempt once, right or wrong, while
// the program reads the same answers as ever.
TEST_F(WordPressPluginTest, LoginGoesThroughWordPressSoItsRecordsAndHooksSeeIt) {
  ASSERT_FALSE(wp().loginEvents.empty()) << "scripts/wordpress records no logins";
  const test::WordPressLogin& admin = wp().admin;
  // A password of its own, so that its record starts unused.
  std::string fresh;
  ASSERT_TRUE(test::wordpressControl(wp(), {"app-password", admin.login}, &fresh));
  while (!fresh.empty() && fresh.back() == '\n') fresh.pop_back();
  const auto newest = [&] {
    std::string out;
    EXPECT_TRUE(test::wordpressControl(wp(), {"app-passwords", admin.login}, &out));
    const Json items = parseJson(out);
    return items.is_array() && !items.empty() ? items.back() : Json();
  };
  ASSERT_TRUE(newest().is_object());
  EXPECT_TRUE(newest()["last_used"].is_null());

  const auto event = [](const char* what, const std::string& detail) {
    return Json{{"event", what}, {"detail", detail}};
  };
  struct Case {
    const char* what;
    std::string login;
    std::string pass;
    int status;
    Json error;  // empty: allowed
    Json events;
  };
  const std::vector<Case> cases = {
      {"administrator", admin.login, fresh, 200, {},
       Json::array({event("authenticated", admin.login)})},
      {"administrator, wrong password", admin.login, "abcd efgh ijkl mnop qrst uvwx", 401,
       errorBody("incorrect_password", "WordPress refused that application password.", 401),
       Json::array({event("failed", "incorrect_password")})},
      {"subscriber", wp().subscriber.login, wp().subscriber.password, 403,
       errorBody("quillmere_admin", "That user is not an Administrator.", 403),
       Json::array({event("authenticated", wp().subscriber.login)})},
      {"unknown user", "nobody", admin.password, 401,
       errorBody("invalid_username",
                 "WordPress does not know that user. Use the username from the profile page.",
                 401),
       Json::array({event("failed", "invalid_username")})},
  };
  const std::string name = test::restPath(wp(), "/quillmere/v1/name");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json body = nameBody("alice");
    body["login_user"] = c.login;
    body["login_pass"] = c.pass;
    const std::size_t offset = test::fileSize(wp().loginEvents);
    const RawReply reply = send("POST", std::string(Api) + "/name", body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (!c.error.empty()) {
      EXPECT_EQ(reply.json(), c.error);
    }
    Json events = Json::array();
    for (Json e : loginEventsSince(offset)) {
      EXPECT_EQ(e["uri"], name);
      e.erase("uri");
      events.push_back(e);
    }
    EXPECT_EQ(events, c.events);
  }
  const Json used = newest();
  EXPECT_TRUE(used["last_used"].is_number()) << used;
  EXPECT_TRUE(used["last_ip"].is_string() && !used["last_ip"].get<std::string>().empty()) << used;
}

// A security plugin that refuses a right password (a lockout) is obeyed, and its reason is
// what the program shows, without its markup.
TEST_F(WordPressPluginTest, LoginRefusedByASecurityPluginShowsItsReason) {
  ASSERT_FALSE(wp().refuseLogins.empty()) << "scripts/wordpress has no lockout to switch on";
  test::writeText(wp().refuseLogins, "Too many failed logins. Try again in an hour.\n");
  const std::size_t offset = test::fileSize(wp().loginEvents);
  const RawReply reply = send("POST", std::string(Api) + "/name", nameBody("alice"));
  platform::removeFile(wp().refuseLogins);
  EXPECT_EQ(reply.status, 401) << reply.body;
  EXPECT_EQ(reply.json(),
            errorBody("quillmere_login", "Too many failed logins. Try again in an hour.", 401));
  const std::vector<Json> events = loginEventsSince(offset);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "failed");
  EXPECT_EQ(events[0]["detail"], "login_refused");
  EXPECT_EQ(statusAliases(), "");
}

TEST_F(WordPressPluginTest, InactiveOrRemovedPluginAnswersNothingAndTheNamesSurvive) {
  store(rowsOption({row("alice")}));
  auto answers = [&]() {
    RawReply status = rawRequest("GET", url(std::string(Api) + "/status"));
    RawReply document = rawRequest("GET", url("/.well-known/bsvalias"));
    RawReply name = send("POST", std::string(Api) + "/name", nameBody("bob"));
    EXPECT_EQ(status.status == 200, document.status == 200);
    EXPECT_EQ(status.status == 200, name.status == 200) << name.body;
    return status.status == 200;
  };
  for (const char* off : {"deactivate", "uninstall"}) {
    SCOPED_TRACE(off);
    ASSERT_TRUE(test::wordpressControl(wp(), {off}));
    EXPECT_FALSE(answers());
    EXPECT_EQ(rawRequest("GET", url(std::string(Api) + "/status")).json()["code"], "rest_no_route");
    // Back from the same package, as an update would come: the option is still there.
    ASSERT_TRUE(test::wordpressControl(wp(), {"install-plugin", wp().pluginZip}));
    ASSERT_TRUE(test::wordpressControl(wp(), {"activate"}));
    EXPECT_EQ(statusAliases(), "alice");
    EXPECT_TRUE(answers());
    store(rowsOption({row("alice")}));
  }
}

// Whatever arrives as the body, the answer is an error of WordPress or of the plugin, never a
// PHP failure (the fixture also checks PHP's log), and the stored names stay as they were.
TEST_F(WordPressPluginTest, MalformedBodiesGetAnErrorAndChangeNothing) {
  const Json before = rowsOption({row("keep")});
  store(before);
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  for (int i = 0; i < 600; ++i) deep += "]";
  const std::string login =
      R"("login_user":")" + wp().admin.login + R"(","login_pass":")" + wp().admin.password + R"(")";
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"bytes that are not UTF-8", JsonType, "{\"alias\":\"\xff\xfe\"," + login + "}"},
      {"a lone surrogate", JsonType, R"({"alias":"\ud800",)" + login + "}"},
      {"cut short", JsonType, "{\"alias\":\"keep\"," + login},
      {"a string", JsonType, R"("keep")"},
      {"a number", JsonType, "5"},
      {"a list", JsonType, R"(["keep"])"},
      {"null", JsonType, "null"},
      {"nested too deep", JsonType, deep},
      {"empty", JsonType, ""},
      {"a form, not JSON", "Content-Type: application/x-www-form-urlencoded",
       "alias=keep&login_user=" + wp().admin.login + "&login_pass=" + wp().admin.password},
      {"a login of the wrong types", JsonType,
       R"({"alias":"keep","login_user":{"a":1},"login_pass":[1,2]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* method : {"POST", "DELETE"}) {
      SCOPED_TRACE(method);
      RawReply reply = rawRequest(method, url(std::string(Api) + "/name"), {c.contentType}, c.body);
      EXPECT_TRUE(reply.status == 400 || reply.status == 401) << reply.status << " " << reply.body;
      const Json error = reply.json();
      ASSERT_TRUE(error.is_object()) << reply.body;
      EXPECT_TRUE(error["code"].is_string()) << reply.body;
      EXPECT_TRUE(error["message"].is_string()) << reply.body;
    }
  }
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace quillmere
