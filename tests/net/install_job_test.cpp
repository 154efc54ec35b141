// The install job against a scripted shop.test: what the status route answers decides whether
// a package is written and which upload instructions the user gets.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "plugin/install_job.h"
#include "plugin/zip_writer.h"
#include "scripted_server.h"

namespace quillmere {
namespace {

using test::exists;
using test::jsonReply;
using test::readText;
using test::ScriptedReply;
using test::ScriptedServer;

constexpr const char* StatusPath = "/wp-json/quillmere/v1/status";

class InstallJobNetTest : public test::NetTest {
 protected:
  std::string zipPath() const { return root() + "/payname/quillmere.zip"; }
};

TEST_F(InstallJobNetTest, StatusReplyChoosesBetweenNothingAndTheTwoInstructions) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::string status;
    bool written;
    // What the probe asked for: the status route, and where no plugin answered it, the same
    // route in WordPress's plain-permalink form.
    std::vector<std::string> asked = {StatusPath};
  };
  const std::string plainStatus = "/index.php?rest_route=/quillmere/v1/status";
  const std::vector<Case> cases = {
      {"current plugin",
       jsonReply(200, {{"ok", true}, {"version", "0.001"}, {"login", "names"}, {"set", false}}),
       "Plugin is on the site.", false},
      {"older plugin", jsonReply(200, {{"ok", true}, {"version", "0.0"}}),
       "Quillmere.zip is selected in the folder that opened. Upload it over the plugin already "
       "there. This one sends the login in the form.",
       true},
      {"no route",
       jsonReply(404, {{"code", "rest_no_route"}}),
       "Quillmere.zip is selected in the folder that opened. Upload it, activate it, then press "
       "Install plugin again.",
       true,
       {StatusPath, plainStatus}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::removeFile(zipPath());
    ScriptedServer server;
    ASSERT_TRUE(server.start({.names = {"shop.test"}},
                             {{.method = "GET", .path = StatusPath, .replies = {c.reply}}}))
        << server.error();
    const InstallResult result = installPluginJob("Shop.Test");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.showPackage, c.written);
    EXPECT_EQ(exists(zipPath()), c.written);
    if (c.written) {
      EXPECT_TRUE(readText(zipPath()) == pluginZipBytes(platform::embeddedPluginText()));
    }
    // The probe asks without the login.
    const std::vector<test::RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), c.asked.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].target, c.asked[i]);
      EXPECT_FALSE(seen[i].hasHeader("authorization"));
      EXPECT_FALSE(seen[i].hasHeader("x-quillmere-auth"));
    }
  }
}

}  // namespace
}  // namespace quillmere
