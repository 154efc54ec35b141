#include "site/publish_job.h"

#include "core/ascii_text.h"
#include "core/json_file.h"
#include "https/job_connections.h"
#include "paymail/paymail_name.h"
#include "paymail/published_name.h"
#include "site/site_reply.h"
#include "site/site_request.h"
#include "site/site_routes.h"
#include "site/site_url.h"
#include "vault/wallet_access.h"

namespace quillmere {

namespace {

bool isSuccess(std::int32_t status) {
  return status >= 200 && status <= 299;
}

// The host the site gives itself in its reply, lower-cased; the typed host when the reply
// names none.
std::string replyDomain(const Json& reply, const std::string& typedHost) {
  if (reply.is_object()) {
    auto host = reply.find("host");
    if (host != reply.end() && host->is_string()) {
      std::string domain = toLowerAscii(host->get<std::string>());
      if (!domain.empty()) return domain;
    }
  }
  return typedHost;
}

// The other names the site still serves, each with the domain, in the reply's order.
std::string otherNames(const Json& reply, const std::string& alias, const std::string& domain) {
  std::string list;
  if (!reply.is_object()) return list;
  auto aliases = reply.find("aliases");
  if (aliases == reply.end() || !aliases->is_array()) return list;
  for (const Json& entry : *aliases) {
    if (!entry.is_string()) continue;
    const std::string& other = entry.get_ref<const std::string&>();
    if (other.empty() || other == alias) continue;
    if (!list.empty()) list += ", ";
    list += other + "@" + domain;
  }
  return list;
}

// The folder as the status line shows it. It comes from the site's reply: one that is long or
// holds anything but printable ASCII (a line break, say) is named only as "a folder", so the
// status stays one short line.
std::string shownFolder(const std::string& folder) {
  if (folder.size() > 60) return "a folder";
  for (char c : folder) {
    if (c < 0x20 || c > 0x7e) return "a folder";
  }
  return folder;
}

}  // namespace

std::string publishNameJob(const JobInputs& in) {
  // The probe, the site request and the checks that follow share connections and TLS sessions.
  const JobConnections connections;
  const WalletRead wallet = loadBoundWallet();
  if (wallet.status != WalletLoad::Connected) return "Connect a Kivo wallet first.";
  if (!isPaymailAlias(in.alias)) return "Type the name. Letters, numbers, and . _ + -";
  const SiteUrl site = normaliseSite(in.site);
  if (!site.ok || site.host.find('.') == std::string::npos)
    return "Add the site in settings. It needs https.";
  if (in.user.empty() || in.pass.empty())
    return "Add the WordPress user and application password in settings.";
  const std::string pubkey = toLowerAscii(wallet.view.identity_pubkey);
  const std::string& address = wallet.view.payment_address;
  if (pubkey.size() != 66 || address.size() < 26) return "This Kivo has no payment address yet.";
  const SiteRoutes routes = findSiteRoutes(site.base, in.timeouts);
  if (routes.state != PluginState::Current)
    return "Press Install plugin and upload the zip over the one on the site.";
  // Payers ask the host's root for /.well-known/bsvalias; a WordPress in a folder never sees
  // that request, so a name published there could not be found.
  if (const std::string folder = siteFolder(routes, site); !folder.empty())
    return "WordPress is in " + shownFolder(folder) + " on " + site.host +
           ", but payers look for the name at the root of " + site.host +
           ", so it would not be found.";

  // The body carries the password: built and written out in wiped memory.
  const SecretJson body = {
      {"address", address},    {"alias", in.alias},     {"house", wallet.view.house_paymail},
      {"login_pass", in.pass}, {"login_user", in.user}, {"pubkey", pubkey}};
  const SiteReply reply = siteRequest("POST", routeUrl(routes, "/quillmere/v1/name"),
                                      secretJsonText(body, -1), in.user, in.pass, in.timeouts);
  if (std::string refusal = loginErrorText(reply); !refusal.empty()) return refusal;
  if (reply.status == 404) return "Install the plugin first.";
  if (!isSuccess(reply.status)) {
    if (std::string message = replyMessage(reply.body); !message.empty()) return message;
    if (!reply.error.empty()) return reply.error;
    return "The site did not take the name.";
  }

  const Json answer = parseJson(reply.body);
  const std::string domain = replyDomain(answer, site.host);
  const std::string paymail = in.alias + "@" + domain;
  std::string message;
  // The wallet is read again: one unbound or replaced while the site answered is the one the
  // name is checked for, so an unbind during a publish ends it without a record.
  if (!verifyPublishedName(paymail, loadBoundWallet().view, message))
    return message.empty() ? "Kivo did not keep the name." : message;
  notifyKivoOfNames();
  std::string text = "Kivo kept " + paymail + ".";
  if (std::string others = otherNames(answer, in.alias, domain); !others.empty())
    text += " Still on the site: " + others + ".";
  return text;
}

}  // namespace quillmere
