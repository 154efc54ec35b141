// The site login and the last typed name, kept from one run to the next in "ui.json" in the
// payname folder. The password is sealed for the current user before it reaches the disk.
#pragma once

#include <string>

#include "platform/secret_memory.h"

namespace quillmere {

// What the settings window holds. Window thread only; a job works on a copy.
struct SiteSettings {
  std::string site;   // as typed (trimmed); normalised only when used
  std::string user;   // the WordPress user name (trimmed)
  SecretString pass;  // the application password in clear, without spaces
};

// The one record of the process, all empty at start.
SiteSettings& siteSettings();

// Fills siteSettings() from the settings file. Starts from empty fields; a missing or
// malformed file, or a member that is not a string, ends loading quietly with what was read
// before it. A "pass" that does not open for this user reads as an empty password.
void loadSiteSettings();

// Writes siteSettings() and the name field's text (trimmed here, case kept) as the whole
// settings file, replaced atomically. False when it could not be written; callers stay
// silent about that. A password that cannot be sealed is written as an empty one.
bool saveSiteSettings(const std::string& alias);

// The "alias" member of the settings file, or empty when it is missing, not a string, or the
// file does not read.
std::string loadStoredAlias();

}  // namespace quillmere
