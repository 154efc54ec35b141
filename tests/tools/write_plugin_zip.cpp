// Writes the plugin package exactly as the Install plugin button does, from the plugin text
// this build carries, so that scripts/wordpress puts on its WordPress the very zip a user
// would upload:
//   write_plugin_zip FILE
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "plugin/install_job.h"
#include "plugin/zip_writer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = quillmere::platform::commandLineArguments(argc, argv);
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: write_plugin_zip FILE\n");
    return 2;
  }
  const std::string_view text = quillmere::platform::embeddedPluginText();
  if (text.size() < quillmere::MinPluginTextBytes) {
    std::fprintf(stderr, "write_plugin_zip: this build carries no plugin text\n");
    return 1;
  }
  std::string message;
  if (!quillmere::writePluginZip(args[1], text, message)) {
    std::fprintf(stderr, "write_plugin_zip: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
