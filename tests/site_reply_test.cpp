// Reading the site's answers: the plugin state of a status reply, the message for a refused
// login, and the message of an error body.
#include <gtest/gtest.h>

#include <string>

#include "site/site_reply.h"
#include "test_support.h"

namespace quillmere {
namespace {

constexpr char WrongPassword[] = "WordPress refused that application password.";
constexpr char UnknownUser[] =
    "WordPress does not know that user. Use the username from the profile page.";
constexpr char LoginHidden[] =
    "The site hid the login. Press Install plugin and upload the zip over the old one.";

TEST(PluginStateTest, ComesFromTheMarkersOfASuccessfulReplyOnly) {
  struct Case {
    int status;
    const char* body;
    PluginState state;
  } cases[] = {
      {200, R"({"login":"names","ok":true})", PluginState::Current},
      {299, R"({"login":"names"})", PluginState::Current},
      {200, R"({"ok":true,"version":"0.1"})", PluginState::Older},
      // The marker is matched byte for byte: with a space it is no longer the login marker.
      {200, R"({"login": "names","ok":true})", PluginState::Older},
      {200, R"({"login": "names"})", PluginState::Absent},
      {200, R"({"status":"OK"})", PluginState::Absent},
      {200, "", PluginState::Absent},
      {199, R"({"login":"names","ok":true})", PluginState::Absent},
      {300, R"({"login":"names","ok":true})", PluginState::Absent},
      {404, R"({"code":"rest_no_route","ok":1})", PluginState::Absent},
      {500, R"({"login":"names","ok":true})", PluginState::Absent},
      {0, "", PluginState::Absent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pluginStateOf({.status = c.status, .body = c.body, .error = ""}), c.state)
        << c.status << " " << c.body;
  }
  // A transfer cut short keeps what arrived, but is no answer, whatever its status.
  EXPECT_EQ(pluginStateOf({.status = 200,
                           .body = R"({"login":"names","ok":true)",
                           .error = "The site did not answer."}),
            PluginState::Absent);
}

TEST(LoginErrorTextTest, NamesTheRefusalOf401And403Only) {
  struct Case {
    int status;
    const char* body;
    const char* text;
  } cases[] = {
      {401, R"({"code":"incorrect_password","message":"x"})", WrongPassword},
      {401, R"({"code":"invalid_username","message":"Unknown username."})", UnknownUser},
      {401, R"({"code":"rest_not_logged_in"})", LoginHidden},
      {403, R"({"code":"rest_forbidden","message":"Sorry, you are not allowed."})", LoginHidden},
      // The first code of the list wins, wherever it stands in the body.
      {401, R"({"code":"invalid_username","data":"incorrect_password"})", WrongPassword},
      {403, R"({"code":"rest_forbidden","why":"invalid_username"})", UnknownUser},
      // Codes are searched in the raw body, not only in "code".
      {403, "plain text rest_not_logged_in", LoginHidden},
      {403, R"({"code":"not_admin","message":"That user is not an Administrator."})",
       "That user is not an Administrator."},
      {401, R"({"message":"Add the WordPress user and application password."})",
       "Add the WordPress user and application password."},
      {401, "", WrongPassword},
      {401, "<html>Unauthorized</html>", WrongPassword},
      {403, R"({"message":42})", WrongPassword},
      {400, R"({"code":"incorrect_password"})", ""},
      {404, R"({"code":"rest_forbidden","message":"x"})", ""},
      {200, R"({"code":"invalid_username"})", ""},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loginErrorText({.status = c.status, .body = c.body, .error = ""}), c.text)
        << c.status << " " << c.body;
  }
}

TEST(ReplyMessageTest, IsTheStringMessageOfAnObjectOnly) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {R"({"code":"x","message":"Name taken."})", "Name taken."},
      {R"({"message":"caf\u00e9"})", "caf\xC3\xA9"},
      {R"({"message":""})", ""},
      {R"([{"message":"inside an array"}])", ""},
      {R"({"message":404})", ""},
      {R"({"message":{"text":"x"}})", ""},
      {R"({"error":"x"})", ""},
      {R"("message")", ""},
      {"Name taken.", ""},
      {R"({"message":"cut)", ""},
      {R"({"message":"x"} trailing)", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(replyMessage(c.body), c.message) << c.body;
  // A message beside a member nested past any real reply: the reply does not read at all.
  const std::string deep =
      R"({"message":"Name taken.","data":)" + test::nestedArrays(test::HostileNesting) + "}";
  test::onSmallStack([&] { EXPECT_EQ(replyMessage(deep), ""); });
}

}  // namespace
}  // namespace quillmere
