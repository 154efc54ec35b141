/*
 * Judges replies by status and by markers searched for in the raw body; JSON is parsed only to get
 * the message text. The plugin's state needs a complete 2xx reply, while login refusals are read
 * from 401 and 403 alone.
 */
#include "site/site_reply.h"

#include <string_view>

#include "core/json_file.h"
#include "site/site_routes.h"

namespace quillmere {

namespace {

constexpr char WrongPassword[] = "WordPress refused that application password.";
constexpr char LoginHidden[] =
    "The site hid the login. Press Install plugin and upload the zip over the old one.";

bool isSuccess(std::int32_t status) {
  return status >= 200 && status <= 299;
}

bool contains(const std::string& body, std::string_view marker) {
  return body.find(marker) != std::string::npos;
}

}  // namespace

PluginState pluginStateOf(const SiteReply& reply) {
  // A transfer cut short may still show a 200 and a marker in what arrived; it is no answer.
  if (!reply.error.empty() || !isSuccess(reply.status)) return PluginState::Absent;
  // Tested before the looser marker below, since a body holding both must count as Current. The
  // match is byte for byte: a space after the colon would miss.
  if (contains(reply.body, R"("login":"names")")) return PluginState::Current;
  if (contains(reply.body, R"("ok")")) return PluginState::Older;
  return PluginState::Absent;
}

PluginState probePlugin(const std::string& base, SiteTimeouts timeouts) {
  return findSiteRoutes(base, timeouts).state;
}

std::string loginErrorText(const SiteReply& reply) {
  // Empty means no login refusal, so callers go on to their own status checks.
  if (reply.status != 401 && reply.status != 403) return {};
  // Tried in this order: the plugin's own codes first, then WordPress's "no login seen".
  static constexpr struct {
    std::string_view code;
    const char* message;
  } Known[] = {
      {"incorrect_password", WrongPassword},
      {"invalid_username",
       "WordPress does not know that user. Use the username from the profile page."},
      {"rest_not_logged_in", LoginHidden},
      {"rest_forbidden", LoginHidden},
  };
  for (const auto& known : Known) {
    if (contains(reply.body, known.code)) return known.message;
  }
  // With no known code, a 403 holding {"message":"Blocked"} gives "Blocked"; without a usable
  // message the password text stands in.
  std::string message = replyMessage(reply.body);
  return message.empty() ? std::string(WrongPassword) : message;
}

std::string replyMessage(const std::string& body) {
  const Json value = parseJson(body);
  // Another shape, such as a list or a numeric message, gives empty text.
  if (!value.is_object()) return {};
  auto it = value.find("message");
  if (it == value.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace quillmere
