// The install job where no site answers: refused addresses, the package it writes when the
// probe finds nothing, and the window thread's half through a stand-in xdg-open. The answers
// of real plugins are in tests/net/install_job_test.cpp.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "plugin/install_job.h"
#include "plugin/zip_writer.h"
#include "test_support.h"

namespace quillmere {
namespace {

using test::exists;
using test::readText;
using test::writeText;

constexpr const char* UploadAndActivate =
    "Quillmere.zip is selected in the folder that opened. Upload it, activate it, then press "
    "Install plugin again.";

class InstallJobTest : public test::TempDataRoot {
 protected:
  // The path as the program shows it to the user: the platform's separator before the name.
  std::string zipPath() const {
    return root() + "/payname" + platform::pathSeparator() + "quillmere.zip";
  }
};

TEST_F(InstallJobTest, RefusedSiteAddressWritesNothing) {
  for (const char* site : {"", "   ", "http://shop.test", "https://shop.test:8443", "https://",
                           "shop\\test", "shop%2etest"}) {
    SCOPED_TRACE(site);
    const InstallResult result = installPluginJob(site);
    EXPECT_EQ(result.status, "Add the site in settings.");
    EXPECT_FALSE(result.showPackage);
    EXPECT_FALSE(exists(zipPath()));
  }
}

// Nothing listens on these loopback sites, so the probe finds no plugin; a host without "."
// is fine for the install job.
TEST_F(InstallJobTest, SiteWithoutPluginGetsThePackageAndUploadInstructions) {
  EXPECT_EQ(pluginPackagePath(), zipPath());
  for (const char* site : {"https://127.0.0.1", "localhost"}) {
    SCOPED_TRACE(site);
    const InstallResult result = installPluginJob(site);
    EXPECT_EQ(result.status, UploadAndActivate);
    EXPECT_TRUE(result.showPackage);
    // A second run writes the same bytes over the first.
    EXPECT_TRUE(readText(zipPath()) == pluginZipBytes(platform::embeddedPluginText()));
  }
}

TEST_F(InstallJobTest, PackageThatCannotBeWrittenIsReported) {
  // Too short to be the plugin: nothing is written.
  InstallResult result = installPluginJob("https://127.0.0.1", "<?php exit;");
  EXPECT_EQ(result.status, "Could not write the plugin.");
  EXPECT_FALSE(result.showPackage);
  EXPECT_FALSE(exists(zipPath()));

  // A folder in the package's place: the writer fails.
  test::makeFolders(zipPath());
  result = installPluginJob("https://127.0.0.1");
  EXPECT_EQ(result.status, "Could not write the plugin.");
  EXPECT_FALSE(result.showPackage);
}

TEST(InstallStatusTest, StatusDependsOnWhetherTheWindowWasAsked) {
  const InstallResult written{UploadAndActivate, true};
  const InstallResult onSite{"Plugin is on the site.", false};
  EXPECT_EQ(statusAfterShowRequest(written, true), UploadAndActivate);
  EXPECT_EQ(statusAfterShowRequest(written, false),
            "The zip is saved, and the folder did not open.");
  EXPECT_EQ(statusAfterShowRequest(onSite, false), "Plugin is on the site.");
}

// The window thread's half, with xdg-open replaced by a script that notes what it was asked
// to open.
class ShowPackageTest : public test::TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    // Windows opens with the shell (SHOpenFolderAndSelectItems, ShellExecuteW), for which
    // no program on PATH can stand in.
    if (test::isWindowsBuild()) GTEST_SKIP() << "the Windows shell's open cannot be replaced";
    const std::string bin = base() + "/bin";
    test::makeFolders(bin);
    writeText(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> \"" + record() + "\"\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    test::setEnv("PATH", bin + ":" + savedPath_);
  }
  void TearDown() override {
    if (!savedPath_.empty()) test::setEnv("PATH", savedPath_);
    TempDataRoot::TearDown();
  }
  std::string record() const { return base() + "/opened"; }

 private:
  std::string savedPath_;
};

TEST_F(ShowPackageTest, OpensThePackageFolderAndTheUploadPage) {
  showPluginPackage("Shop.Test/Blog/");
  EXPECT_EQ(
      readText(record()),
      root() + "/payname\n" + "https://shop.test/Blog/wp-admin/plugin-install.php?tab=upload\n");
}

// The site may have been cleared in the settings between the job and this call.
TEST_F(ShowPackageTest, OpensOnlyTheFolderWhenTheSiteIsGone) {
  showPluginPackage("");
  EXPECT_EQ(readText(record()), root() + "/payname\n");
}

}  // namespace
}  // namespace quillmere
