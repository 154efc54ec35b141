/*
 * Turns the typed name and site login into one DELETE request and a status line. The checks that
 * need no network run first, then the route lookup, then the request. The first failure returns
 * its own text and leaves this PC's record alone, so only a 2xx reply leads to the local removal
 * and the notice to Kivo.
 */
#include "site/remove_job.h"

#include "core/json_file.h"
#include "https/job_connections.h"
#include "paymail/paymail_name.h"
#include "paymail/payname_record.h"
#include "site/site_reply.h"
#include "site/site_request.h"
#include "site/site_routes.h"
#include "site/site_url.h"

namespace quillmere {

std::string removeNameJob(const JobInputs& in) {
  const JobConnections connections;
  if (!isPaymailAlias(in.alias)) return "Type the name to remove.";
  const SiteUrl site = normaliseSite(in.site);
  if (!site.ok || in.user.empty() || in.pass.empty()) return "Add the site login in settings.";
  const SiteRoutes routes = findSiteRoutes(site.base, in.timeouts);
  if (routes.state != PluginState::Current)
    return "Press Install plugin and upload the zip over the one on the site.";

  // The body carries the password: built and written out in wiped memory.
  const SecretJson body = {{"alias", in.alias}, {"login_pass", in.pass}, {"login_user", in.user}};
  const SiteReply reply = siteRequest("DELETE", routeUrl(routes, "/quillmere/v1/name"),
                                      secretJsonText(body, -1), in.user, in.pass, in.timeouts);
  // Comes before the range test below, which would answer a 401 or 403 with the general text.
  if (std::string refusal = loginErrorText(reply); !refusal.empty()) return refusal;
  if (reply.status == 404) return "Install the plugin first.";
  if (reply.status < 200 || reply.status > 299) return "The site kept the name.";

  const std::string paymail = in.alias + "@" + site.host;
  removePayname(paymail);
  notifyKivoOfNames();
  return "Removed " + paymail + ".";
}

}  // namespace quillmere
