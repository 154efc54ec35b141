// Starting Kivo next to this program or in the folder above it.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "test_support.h"
#include "vault/kivo_launcher.h"

namespace quillmere {
namespace {

using test::exists;
using test::makeFolders;
using test::readText;
using test::writeText;

class KivoLauncherTest : public test::TempDataRoot {
 protected:
  // A stand-in Kivo that records the folder it was started in and which copy it was.
  void placeKivo(const std::string& folder, const std::string& which) {
    makeFolders(folder);
    const std::string path = folder + "/Kivo";
    writeText(path, "#!/bin/sh\necho \"" + which + " $(pwd)\" > \"" + record() + ".tmp\"\nmv \"" +
                        record() + ".tmp\" \"" + record() + "\"\n");
    chmod(path.c_str(), 0755);
  }
  std::string record() const { return base() + "/started"; }
  std::string waitForRecord() const {
    for (int i = 0; i < 200 && !exists(record()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readText(record());
  }
  std::string app() const { return base() + "/apps/quillmere"; }
};

TEST_F(KivoLauncherTest, StartsTheKivoBesideThisProgramInThisProgramsFolder) {
  placeKivo(app(), "beside");
  placeKivo(base() + "/apps", "above");
  ASSERT_TRUE(launchKivoFrom(app()));
  EXPECT_EQ(waitForRecord(), "beside " + app() + "\n");
}

TEST_F(KivoLauncherTest, StartsTheKivoAboveStillInThisProgramsFolder) {
  makeFolders(app());
  placeKivo(base() + "/apps", "above");
  ASSERT_TRUE(launchKivoFrom(app()));
  EXPECT_EQ(waitForRecord(), "above " + app() + "\n");
}

TEST_F(KivoLauncherTest, FailsWhenKivoIsInNeitherPlace) {
  makeFolders(app());
  EXPECT_FALSE(launchKivoFrom(app()));
  EXPECT_FALSE(exists(record()));
}

TEST_F(KivoLauncherTest, FailsWhenTheFoundFileCannotBeStarted) {
  makeFolders(app());
  writeText(app() + "/Kivo", "not a program");  // no execute right
  EXPECT_FALSE(launchKivoFrom(app()));
}

}  // namespace
}  // namespace quillmere
