#include "site/site_settings.h"

#include "core/ascii_text.h"
#include "core/json_file.h"
#include "platform/platform.h"
#include "site/secret.h"
#include "vault/data_root.h"

namespace quillmere {

namespace {

std::string settingsPath() {
  return paynameFolder() + "/ui.json";
}

// A missing member is an empty text; one of another type is a damaged file.
bool readTextMember(const Json& object, const char* name, std::string& value) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  value = it->get<std::string>();
  return true;
}

}  // namespace

SiteSettings& siteSettings() {
  // Never destroyed: a worker may still read it while the process ends.
  static SiteSettings& settings = *new SiteSettings;
  return settings;
}

void loadSiteSettings() {
  SiteSettings& settings = siteSettings();
  wipeSecret(settings.pass);
  settings = SiteSettings{};
  // The program's own file: whatever it held, the next save writes it whole.
  const SharedJsonFile stored = readSharedJsonFile(settingsPath());
  if (stored.state != SharedFileState::Read) return;
  const Json& file = stored.document;
  if (!readTextMember(file, "site", settings.site)) return;
  if (!readTextMember(file, "user", settings.user)) return;
  std::string sealed;
  if (!readTextMember(file, "pass", sealed)) return;
  settings.pass = unprotectSecret(sealed);
}

bool saveSiteSettings(const std::string& alias) {
  const SiteSettings& settings = siteSettings();
  Json file = Json::object();
  file["site"] = settings.site;
  file["user"] = settings.user;
  file["pass"] = settings.pass.empty() ? std::string() : protectSecret(settings.pass);
  file["alias"] = trimSpaces(alias);
  return platform::writeFileAtomic(settingsPath(), jsonText(file, 2),
                                   {.text = true, .secret = true});
}

std::string loadStoredAlias() {
  const SharedJsonFile stored = readSharedJsonFile(settingsPath());
  std::string alias;
  if (stored.state != SharedFileState::Read || !readTextMember(stored.document, "alias", alias))
    return {};
  return alias;
}

}  // namespace quillmere
