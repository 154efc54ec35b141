#include "site/site_routes.h"

#include "core/json_file.h"

namespace quillmere {

namespace {

constexpr std::string_view StatusRoute = "/quillmere/v1/status";

std::string homeOf(const SiteReply& reply) {
  const Json value = parseJson(reply.body);
  if (!value.is_object()) return {};
  auto home = value.find("home");
  return home != value.end() && home->is_string() ? home->get<std::string>() : std::string();
}

SiteRoutes tryPrefix(std::string prefix, SiteTimeouts timeouts, bool& replied) {
  const SiteReply reply =
      siteRequest("GET", prefix + std::string(StatusRoute), {}, {}, {}, timeouts);
  replied = reply.error.empty();
  SiteRoutes routes;
  routes.state = pluginStateOf(reply);
  if (routes.state == PluginState::Absent) return routes;
  routes.prefix = std::move(prefix);
  routes.home = homeOf(reply);
  return routes;
}

// The path of an address after its host, without query, fragment or trailing "/".
std::string pathOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = url.find('/');
  if (slash == std::string_view::npos) return {};
  std::string path(url.substr(slash));
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

SiteRoutes findSiteRoutes(const std::string& base, SiteTimeouts timeouts) {
  bool replied = false;
  SiteRoutes routes = tryPrefix(base + "/wp-json", timeouts, replied);
  // A site that did not answer at all would not answer the second form either; waiting for
  // it twice would only double the wait. WordPress's own address for the plain form names
  // index.php, since some servers do not hand every method on from "/" to it.
  if (routes.state != PluginState::Absent || !replied) return routes;
  return tryPrefix(base + "/index.php?rest_route=", timeouts, replied);
}

std::string routeUrl(const SiteRoutes& routes, std::string_view route) {
  return routes.prefix + std::string(route);
}

std::string siteFolder(const SiteRoutes& routes, const SiteUrl& site) {
  if (!routes.home.empty()) return pathOf(routes.home);
  return pathOf(site.base);
}

}  // namespace quillmere
