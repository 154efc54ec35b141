// The Install plugin button: packs the plugin carried in the program into "quillmere.zip" in
// the payname folder and tells the user how to upload it, unless the site already runs the
// current plugin. The program never installs anything on the site itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// What the worker hands back to the window.
struct InstallResult {
  // The status line.
  std::string status;
  // The package was written: the window is to show it in its folder and open the site's
  // upload page (showPluginPackage, on the window thread).
  bool showPackage = false;
};

// A plugin text shorter than this is not the plugin.
inline constexpr std::size_t MinPluginTextBytes = 16;

// paynameFolder() + the platform separator + "quillmere.zip".
std::string pluginPackagePath();

// The site's WordPress page for uploading a plugin, or empty when the site address is
// refused.
std::string pluginUploadPage(const std::string& site);

// The job body, from the site address as typed in the settings. Probes the site, then writes
// the package unless the current plugin answers. Blocking; worker threads only.
InstallResult installPluginJob(const std::string& site);
// The same with the plugin text given rather than the one the program carries.
InstallResult installPluginJob(const std::string& site, std::string_view pluginText);

// The status line to post once the window has been asked to show the package: the job's own
// text when the request was queued (or none was needed), else the note that the zip is saved
// but the folder did not open.
std::string statusAfterShowRequest(const InstallResult& result, bool requestQueued);

// The window thread's half: shows the package selected in its folder and, when the site
// address (read again by the caller) is still accepted, opens the upload page. Silent.
void showPluginPackage(const std::string& site);

}  // namespace quillmere
