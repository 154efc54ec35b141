// The program's own folder, which Kivo's launcher starts from: found at any depth a program
// can be started from (CreateProcessW, and with it Wine, stops short of 260 characters).
#include <string>

#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

using ProgramFolderTest = test::TempDataRoot;

std::string withSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

TEST_F(ProgramFolderTest, IsFoundBelowADeepFolderWithANonAsciiName) {
  std::string folder = base();
  for (char part = 'a'; folder.size() < 200; ++part)
    folder += "/" + std::string(20, part) + "-caf\xC3\xA9";
  ASSERT_TRUE(platform::createFolders(folder));
  const std::string program = folder + "/" + platform::programFileName("kivo-sim");
  ASSERT_TRUE(platform::copyFileReplacing(QUILLMERE_KIVO_SIM, program));
  ASSERT_EQ(platform::pathKind(program), platform::PathKind::File);

  test::ChildProcess child = test::startProcess({program, "folder"}, true);
  ASSERT_GT(child.pid, 0) << "could not start " << program.size() << " characters";
  std::string line;
  ASSERT_TRUE(test::readLine(child, line));
  EXPECT_EQ(test::waitProcess(child), 0);
  EXPECT_EQ(withSlashes(line), withSlashes(folder));
}

}  // namespace
}  // namespace quillmere
