// The plugin text the program carries, and the zip it is packed into for upload. The zip is
// checked with real readers (unzip and Python's zipfile), not against our own idea of it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ascii_text.h"
#include "platform/platform.h"
#include "plugin/zip_writer.h"
#include "quillmere/build_config.h"
#include "quillmere/plugin_file.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output, lines joined with "\n"
};

// Runs a tool found on PATH (php, unzip, python3: scripts/install-deps installs them).
ToolRun runTool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/env");
  test::ChildProcess child = test::startProcess(args, true);
  ToolRun run;
  if (child.pid < 0) return run;
  std::string line;
  while (test::readLine(child, line)) run.output += (run.output.empty() ? "" : "\n") + line;
  run.exitCode = test::waitProcess(child);
  return run;
}

// ---- The plugin text ---------------------------------------------------------------------

TEST(PluginTextTest, EmbeddedTextIsThePluginFileByteForByte) {
  std::string file;
  ASSERT_TRUE(platform::readFile(std::string(PluginFilePath), file)) << PluginFilePath;
  const std::string_view embedded = platform::embeddedPluginText();
  EXPECT_GE(embedded.size(), 16u);
  EXPECT_TRUE(embedded == file) << "embedded " << embedded.size() << " bytes, file " << file.size();
}

TEST(PluginTextTest, PluginPassesPhpLint) {
  const ToolRun lint = runTool({"php", "-l", std::string(PluginFilePath)});
  EXPECT_EQ(lint.exitCode, 0) << lint.output << "\n(php-cli comes with scripts/install-deps)";
}

// WordPress reads the header only from a file that begins with "<?php"; the house pattern must
// name the same domain the program treats as the house, with its dots escaped.
TEST(PluginTextTest, PluginCarriesTheHeaderAndThisBuildsHouseDomain) {
  const std::string text(platform::embeddedPluginText());
  EXPECT_EQ(text.rfind("<?php\n/**\n * Plugin Name: Quillmere\n", 0), 0u);
  std::string escaped;
  for (char c : HouseDomain) {
    if (c == '.') escaped += '\\';
    escaped += toLowerAscii(c);
  }
  EXPECT_NE(text.find("'/^[a-z0-9._+\\-]+@" + escaped + "$/'"), std::string::npos) << escaped;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "line ends must be LF";
}

// ---- The zip -----------------------------------------------------------------------------

TEST(PluginZipTest, Crc32IsTheZipAndZlibCrc) {
  struct Case {
    std::string bytes;
    std::uint32_t crc;
  };
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::vector<Case> cases = {
      {"", 0},
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"\xff", 0xFF000000u},  // a byte above 0x7F must not be taken as negative
      {allBytes, 0x29058C73u},
  };
  for (const Case& c : cases) EXPECT_EQ(zipCrc32(c.bytes), c.crc) << c.bytes.size() << " bytes";
}

class PluginZipFileTest : public test::TempDataRoot {
 protected:
  std::string zipPath() const { return base() + "/quillmere.zip"; }
  std::string textPath() const { return base() + "/text"; }
};

// Both readers must see exactly one stored entry holding the text, with a CRC they verify.
TEST_F(PluginZipFileTest, ReadersFindOneStoredEntryHoldingTheText) {
  const std::vector<std::string> texts = {std::string(platform::embeddedPluginText()), "",
                                          std::string("\x00\xff\r\n<?php", 9)};
  const std::string python =
      "import sys, zipfile, zlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "data = open(sys.argv[2], 'rb').read()\n"
      "print(z.testzip(), len(z.infolist()))\n"
      "for i in z.infolist():\n"
      "    print(i.filename, i.compress_type, i.CRC == zlib.crc32(data), z.read(i) == data,\n"
      "          i.date_time, len(i.extra), len(z.comment))\n";
  for (const std::string& text : texts) {
    SCOPED_TRACE(std::to_string(text.size()) + " bytes");
    writeText(textPath(), text);
    std::string message = "left over";
    ASSERT_TRUE(writePluginZip(zipPath(), text, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(readText(zipPath()).size(), text.size() + 144);

    const ToolRun read = runTool({"python3", "-c", python, zipPath(), textPath()});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "None 1\nquillmere/quillmere.php 0 True True (1980, 0, 0, 0, 0, 0) 0 0");

    const ToolRun test = runTool({"unzip", "-tq", zipPath()});
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const ToolRun list = runTool({"unzip", "-Z1", zipPath()});
    EXPECT_EQ(list.output, "quillmere/quillmere.php");
  }
}

TEST_F(PluginZipFileTest, SameTextGivesIdenticalBytesAndReplacesAnOlderFile) {
  const std::string_view text = platform::embeddedPluginText();
  writeText(zipPath(), std::string(text.size() * 2, 'x'));
  std::string message;
  ASSERT_TRUE(writePluginZip(zipPath(), text, message));
  const std::string first = readText(zipPath());
  EXPECT_EQ(first.size(), text.size() + 144);
  ASSERT_TRUE(writePluginZip(zipPath(), text, message));
  EXPECT_TRUE(readText(zipPath()) == first);
  EXPECT_TRUE(pluginZipBytes(text) == first);
}

TEST_F(PluginZipFileTest, FolderThatDoesNotExistFailsWithTheMessage) {
  const std::string path = base() + "/missing/quillmere.zip";
  std::string message;
  EXPECT_FALSE(writePluginZip(path, platform::embeddedPluginText(), message));
  EXPECT_EQ(message, "Could not write the plugin.");
  EXPECT_FALSE(exists(base() + "/missing"));
}

}  // namespace
}  // namespace quillmere
