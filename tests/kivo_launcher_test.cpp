// Starting Kivo next to this program or in the folder above it.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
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
  void SetUp() override {
    TempDataRoot::SetUp();
    // A Kivo window of another test would be raised in place of the one started here.
    ASSERT_TRUE(turn_.held());
    test::setEnv("QUILLMERE_FAKE_KIVO_RECORD", record());
  }
  void TearDown() override {
    test::unsetEnv("QUILLMERE_FAKE_KIVO_RECORD");
    TempDataRoot::TearDown();
  }
  // A stand-in Kivo (tools/fake_kivo) that records the folder it was started in and which
  // copy it was.
  void placeKivo(const std::string& folder, const std::string& which) {
    makeFolders(folder);
    const std::string path = folder + "/" + platform::programFileName("Kivo");
    std::filesystem::copy_file(QUILLMERE_FAKE_KIVO, path);
    writeText(folder + "/label.txt", which);
  }
  std::string record() const { return base() + "/started"; }
  std::string waitForRecord() const {
    for (int i = 0; i < 200 && !exists(record()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readText(record());
  }
  std::string app() const { return base() + "/apps/quillmere"; }

 private:
  test::KivoWindowTurn turn_;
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
