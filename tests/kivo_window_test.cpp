// A running Kivo as the program reaches it: kivo-sim's window of class "OrbisdaleKivoShell"
// raised by the launcher and counting the "Orbisdale.PaynameAccepted" messages that publish
// and remove post. On a system without windows of other programs the cases are skipped.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "site/job_inputs.h"
#include "test_support.h"
#include "vault/kivo_launcher.h"

namespace quillmere {
namespace {

constexpr const char* KivoClass = "OrbisdaleKivoShell";
constexpr const char* AcceptedMessage = "Orbisdale.PaynameAccepted";
constexpr int KivoSimNoWindow = 4;

class KivoWindowTest : public test::TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    ASSERT_TRUE(turn_.held());
    test::ChildProcess probe =
        test::startProcess({QUILLMERE_KIVO_SIM, "window", "--close-after", "0"});
    ASSERT_GT(probe.pid, 0);
    const int status = test::waitProcess(probe);
    if (status == KivoSimNoWindow) GTEST_SKIP() << "no windows of other programs here";
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (kivo_.pid > 0) {
      test::killProcess(kivo_);
      test::waitProcess(kivo_);
    }
    TempDataRoot::TearDown();
  }

  std::string report() const { return base() + "/kivo-report"; }

  void startKivo(std::vector<std::string> options) {
    std::vector<std::string> args = {QUILLMERE_KIVO_SIM, "window", "--report", report(),
                                     "--timeout", "20s"};
    args.insert(args.end(), options.begin(), options.end());
    kivo_ = test::startProcess(args, true);
    ASSERT_GT(kivo_.pid, 0);
  }

  // The report once it says this (or whatever it last said after five seconds).
  std::string waitForReport(const std::string& want) const {
    std::string text;
    for (int i = 0; i < 500; ++i) {
      if (platform::readFile(report(), text) && text == want) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

  test::ChildProcess kivo_;
  test::KivoWindowTurn turn_;
};

// Publish and remove both end with this notice; the launcher's raise finds the same window
// and restores it from the task bar, without starting a second Kivo (there is none to start
// in an empty program folder).
TEST_F(KivoWindowTest, TheLauncherRaisesARunningKivoAndEveryNoticeIsCounted) {
  ASSERT_NO_FATAL_FAILURE(startKivo({"--minimised", "--close-after", "3"}));
  ASSERT_EQ(waitForReport("accepted 0\nwindow minimised\n"), "accepted 0\nwindow minimised\n");

  const std::string emptyProgramFolder = base() + "/apps/quillmere";
  test::makeFolders(emptyProgramFolder);
  EXPECT_TRUE(launchKivoFrom(emptyProgramFolder));
  EXPECT_EQ(waitForReport("accepted 0\nwindow normal\n"), "accepted 0\nwindow normal\n");

  notifyKivoOfNames();
  EXPECT_EQ(waitForReport("accepted 1\nwindow normal\n"), "accepted 1\nwindow normal\n");
  notifyKivoOfNames();
  EXPECT_TRUE(platform::postRegisteredMessage(KivoClass, AcceptedMessage));

  std::string line;
  ASSERT_TRUE(test::readLine(kivo_, line));
  EXPECT_EQ(line, "accepted 3");
  EXPECT_EQ(test::waitProcess(kivo_), 0);
  EXPECT_EQ(waitForReport("accepted 3\nwindow normal\n"), "accepted 3\nwindow normal\n");
}

// With no Kivo running, the launcher starts the Kivo beside this program or in the folder
// above, in this program's folder (kivo-sim under Kivo's name shows its window and writes
// its report where it was started); while that Kivo runs, launching again only raises it.
TEST_F(KivoWindowTest, TheLauncherStartsAKivoThatTheNoticesThenReach) {
  const std::string app = base() + "/apps/quillmere";
  for (const std::string& kivoFolder : {app, base() + "/apps"}) {
    SCOPED_TRACE(kivoFolder);
    test::makeFolders(app);
    const std::string kivo = kivoFolder + "/" + platform::programFileName("Kivo");
    ASSERT_TRUE(platform::copyFileReplacing(QUILLMERE_KIVO_SIM, kivo));
    const std::string started = app + "/kivo-window.txt";

    ASSERT_TRUE(launchKivoFrom(app));
    std::string text;
    for (int i = 0; i < 500 && !(platform::readFile(started, text) && text.starts_with("accepted 0"));
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text, "accepted 0\nwindow normal\n");
    EXPECT_TRUE(launchKivoFrom(app));

    notifyKivoOfNames();  // the started Kivo closes after one
    for (int i = 0; i < 500 && platform::raiseWindowOfClass(KivoClass); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(platform::raiseWindowOfClass(KivoClass));
    ASSERT_TRUE(platform::readFile(started, text));
    EXPECT_EQ(text, "accepted 1\nwindow normal\n");
    EXPECT_FALSE(test::exists(kivoFolder == app ? base() + "/apps/kivo-window.txt"
                                                : app + "/../kivo-window.txt"));
    // Its window goes before its process has ended, and a running program's file cannot be
    // removed: give the process a moment to end.
    bool removed = platform::removeFile(kivo);
    for (int i = 0; i < 500 && !removed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      removed = platform::removeFile(kivo);
    }
    ASSERT_TRUE(removed);
    ASSERT_TRUE(platform::removeFile(started));
  }
}

// Once Kivo's window is gone there is nothing to raise or post to, and the launcher, with no
// Kivo file to start, reports failure.
TEST_F(KivoWindowTest, AClosedKivoIsNeitherRaisedNorPostedTo) {
  ASSERT_NO_FATAL_FAILURE(startKivo({"--close-after", "1"}));
  ASSERT_EQ(waitForReport("accepted 0\nwindow normal\n"), "accepted 0\nwindow normal\n");
  EXPECT_TRUE(platform::raiseWindowOfClass(KivoClass));
  EXPECT_TRUE(platform::postRegisteredMessage(KivoClass, AcceptedMessage));
  EXPECT_EQ(test::waitProcess(kivo_), 0);

  EXPECT_FALSE(platform::raiseWindowOfClass(KivoClass));
  EXPECT_FALSE(platform::postRegisteredMessage(KivoClass, AcceptedMessage));
  const std::string emptyProgramFolder = base() + "/apps/quillmere";
  test::makeFolders(emptyProgramFolder);
  EXPECT_FALSE(launchKivoFrom(emptyProgramFolder));
}

}  // namespace
}  // namespace quillmere
