// The plugin package: a zip that WordPress's upload page accepts, holding the plugin file in
// the folder named after the plugin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// The only entry of the package.
inline constexpr std::string_view PluginZipEntryName = "quillmere/quillmere.php";

// The CRC-32 of zip and zlib (reflected polynomial 0xEDB88320); 0 for no bytes.
std::uint32_t zipCrc32(std::string_view bytes);

// The whole archive: one stored entry with zeroed times, no extras and no comment, so the
// same text always gives the same bytes; text.size() + 144 bytes long.
std::string pluginZipBytes(std::string_view pluginText);

// Writes pluginZipBytes(pluginText) to path, replacing any file there in one step; the
// folder must exist. On failure message is "Could not write the plugin." and the file that
// was there stays as it was.
bool writePluginZip(const std::string& path, std::string_view pluginText, std::string& message);

}  // namespace quillmere
