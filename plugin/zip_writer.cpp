#include "plugin/zip_writer.h"

#include <array>

#include "platform/platform.h"

namespace quillmere {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = makeCrcTable();

// Zip fields are little-endian whatever the machine.
void put16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::size_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

constexpr std::uint16_t VersionNeeded = 20;  // 2.0: stored entries in folders
constexpr std::uint16_t MethodStored = 0;

}  // namespace

std::uint32_t zipCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string pluginZipBytes(std::string_view pluginText) {
  const std::uint32_t crc = zipCrc32(pluginText);
  const std::string_view name = PluginZipEntryName;

  std::string local;
  put32(local, 0x04034B50);
  put16(local, VersionNeeded);
  put16(local, 0);  // flags
  put16(local, MethodStored);
  put16(local, 0);  // time
  put16(local, 0);  // date
  put32(local, crc);
  put32(local, pluginText.size());  // compressed size
  put32(local, pluginText.size());
  put16(local, name.size());
  put16(local, 0);  // extra field length
  local.append(name);
  local.append(pluginText);

  std::string central;
  put32(central, 0x02014B50);
  put16(central, VersionNeeded);  // made by: MS-DOS attributes, version 2.0
  put16(central, VersionNeeded);
  put16(central, 0);  // flags
  put16(central, MethodStored);
  put16(central, 0);  // time
  put16(central, 0);  // date
  put32(central, crc);
  put32(central, pluginText.size());
  put32(central, pluginText.size());
  put16(central, name.size());
  put16(central, 0);  // extra field length
  put16(central, 0);  // comment length
  put16(central, 0);  // disk number start
  put16(central, 0);  // internal attributes
  put32(central, 0);  // external attributes
  put32(central, 0);  // offset of the local header
  central.append(name);

  std::string end;
  put32(end, 0x06054B50);
  put16(end, 0);  // this disk
  put16(end, 0);  // disk of the central directory
  put16(end, 1);  // records on this disk
  put16(end, 1);  // records in all
  put32(end, central.size());
  put32(end, local.size());
  put16(end, 0);  // comment length

  return local + central + end;
}

bool writePluginZip(const std::string& path, std::string_view pluginText, std::string& message) {
  message.clear();
  // Replaced in one step: a failed write leaves the package of the last run intact rather
  // than a broken zip for the user to upload.
  if (platform::writeFileAtomic(path, pluginZipBytes(pluginText), {})) return true;
  message = "Could not write the plugin.";
  return false;
}

}  // namespace quillmere
