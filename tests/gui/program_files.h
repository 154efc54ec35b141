#pragma once

#include "driver.h"

namespace gui {

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
std::string jsonStringMember(const std::string& document, const std::string& key);
std::string settingsFile(const Session& session);
// The settings file's password, unprotected as the same user: what the program stored.
std::string storedPassword(const Session& session);

}  // namespace gui
