/*
 * Raises a running Kivo window or, failing that, looks for the program in the given folder, then
 * in its parent, and starts the first one found.
 */
#include "vault/kivo_launcher.h"

#include "platform/platform.h"

namespace quillmere {

namespace {

constexpr const char* KivoWindowClass = "OrbisdaleKivoShell";

std::string parentFolder(const std::string& folder) {
  std::size_t cut = folder.find_last_of("/\\");
  if (cut == std::string::npos) return {};
  // A cut at 0 means the parent is the root: "/apps" gives "/", not an empty text.
  return cut == 0 ? folder.substr(0, 1) : folder.substr(0, cut);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + platform::pathSeparator() + name;
}

}  // namespace

bool launchKivo() { return launchKivoFrom(platform::programFolder()); }

bool launchKivoFrom(const std::string& programFolder) {
  if (platform::raiseWindowOfClass(KivoWindowClass)) return true;
  const std::string program = platform::programFileName("Kivo");
  std::string candidate = joinPath(programFolder, program);
  if (!platform::pathExists(candidate)) candidate = joinPath(parentFolder(programFolder), program);
  if (!platform::pathExists(candidate)) return false;
  // The second argument stays programFolder even when the candidate came from the parent folder.
  return platform::startDetached(candidate, programFolder);
}

}  // namespace quillmere
