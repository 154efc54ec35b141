#include "plugin/install_job.h"

#include "platform/platform.h"
#include "plugin/zip_writer.h"
#include "site/site_reply.h"
#include "site/site_settings.h"
#include "site/site_url.h"
#include "vault/data_root.h"

namespace quillmere {

namespace {

constexpr std::string_view UploadPagePath = "/wp-admin/plugin-install.php?tab=upload";
constexpr std::string_view CouldNotWrite = "Could not write the plugin.";

}  // namespace

std::string pluginPackagePath() {
  return paynameFolder() + platform::pathSeparator() + "quillmere.zip";
}

std::string pluginUploadPage(const std::string& site) {
  const SiteUrl url = normaliseSite(site);
  if (!url.ok) return {};
  return url.base + std::string(UploadPagePath);
}

InstallResult installPluginJob(const std::string& site) {
  return installPluginJob(site, platform::embeddedPluginText());
}

InstallResult installPluginJob(const std::string& site, std::string_view pluginText) {
  // Unlike publishing, a host without "." is fine here: the zip is useful on any site.
  const SiteUrl url = normaliseSite(site);
  if (!url.ok) return {"Add the site in settings.", false};

  // An unreachable site counts as one without the plugin: the user still gets the zip.
  const PluginState state = probePlugin(url.base);
  if (state == PluginState::Current) return {"Plugin is on the site.", false};

  std::string message;
  const bool written = pluginText.size() >= MinPluginTextBytes &&
                       writePluginZip(pluginPackagePath(), pluginText, message);
  if (!written) return {message.empty() ? std::string(CouldNotWrite) : message, false};

  if (state == PluginState::Older) {
    return {
        "Quillmere.zip is selected in the folder that opened. Upload it over the plugin "
        "already there. This one sends the login in the form.",
        true};
  }
  return {
      "Quillmere.zip is selected in the folder that opened. Upload it, activate it, then "
      "press Install plugin again.",
      true};
}

std::string statusAfterShowRequest(const InstallResult& result, bool requestQueued) {
  if (result.showPackage && !requestQueued) return "The zip is saved, and the folder did not open.";
  return result.status;
}

void showPluginPackage(const std::string& site) {
  // The browser opens whether or not the folder did: the user needs the upload page either way.
  platform::showFileInFolder(pluginPackagePath());
  const std::string page = pluginUploadPage(site);
  if (!page.empty()) platform::openUrl(page);
}

}  // namespace quillmere
