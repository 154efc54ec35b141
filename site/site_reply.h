// Reading the site's answers: whether the right plugin is installed, what a refused login
// means to the user, and the message of an error reply.
#pragma once

#include <string>

#include "site/site_request.h"

namespace quillmere {

enum class PluginState {
  Current,  // takes the WordPress login in the request body: publishing may go ahead
  Older,    // a plugin answers, but one without that login handling: it has to be replaced
  Absent,   // no plugin, or no usable answer
};

// The state a status-route reply shows; a failed transfer is Absent. The markers are searched as
// raw bytes: the plugin writes compact JSON, so "login":"names" never has a space after the colon.
PluginState pluginStateOf(const SiteReply& reply);

// The state that findSiteRoutes (site/site_routes.h) finds: the status route in either of
// WordPress's forms, without credentials. A failed transfer is Absent.
// Blocking: worker threads only.
PluginState probePlugin(const std::string& base, SiteTimeouts timeouts = {});

// The user's message for a 401 or 403 (UTF-8); empty for any other status.
std::string loginErrorText(const SiteReply& reply);

// The string "message" of a JSON object body, else empty.
std::string replyMessage(const std::string& body);

}  // namespace quillmere
