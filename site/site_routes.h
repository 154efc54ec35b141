// Where the plugin's REST routes answer on a site, and where WordPress is installed on its
// host, both found from the plugin's status reply.
#pragma once

#include <string>
#include <string_view>

#include "site/site_reply.h"
#include "site/site_request.h"
#include "site/site_url.h"

namespace quillmere {

struct SiteRoutes {
  PluginState state = PluginState::Absent;
  // What a route is appended to: base + "/wp-json" on a site with pretty permalinks, or
  // base + "/index.php?rest_route=" where only that form reached the plugin. Empty when Absent.
  std::string prefix;
  // The site address that the status reply gives ("home"), as sent; empty when it names none.
  std::string home;
};

// GET base + "/wp-json/quillmere/v1/status" without credentials; when a reply came but showed
// no plugin (a site with plain permalinks answers it with a page of its own), the same route
// as base + "/index.php?rest_route=/quillmere/v1/status". A failed transfer is Absent at once.
// Blocking: worker threads only.
SiteRoutes findSiteRoutes(const std::string& base, SiteTimeouts timeouts = {});

// The URL of route ("/quillmere/v1/name") in the form that answered.
std::string routeUrl(const SiteRoutes& routes, std::string_view route);

// The folder that WordPress is installed in below its host ("/blog"), or empty at the root:
// from the status reply's home address when it names one, else from the typed address.
std::string siteFolder(const SiteRoutes& routes, const SiteUrl& site);

}  // namespace quillmere
