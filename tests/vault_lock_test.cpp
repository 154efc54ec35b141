// The vault lock across threads and across real processes.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "vault/vault_lock.h"
#include "vault/vault_registry.h"

namespace quillmere {
namespace {

using test::exists;

// The child program's path goes in front, so a caller gives only the mode and its arguments.
// Taking the list by value lets it be changed here.
test::ChildProcess startChild(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLMERE_LOCK_CHILD);
  return test::startProcess(args);
}

// Adds one to the registry's counter under the lock, the way every writer must.
void incrementUnderLock() {
  VaultLockGuard guard;
  // Read, add and write share one guard: two writers that both read 7 outside it would both write
  // 8, and one addition would be lost.
  Json registry = readVaultRegistry();
  registry["counter"] = registry.value("counter", 0LL) + 1;
  writeVaultRegistry(registry);
}

long long counterOnDisk() {
  VaultLockGuard guard;
  return readVaultRegistry().value("counter", 0LL);
}

class VaultLockTest : public test::TempDataRoot {};

TEST_F(VaultLockTest, TwoProcessesRewritingTheRegistryLoseNoUpdate) {
  constexpr int Rounds = 300;
  test::ChildProcess a = startChild({"increment", std::to_string(Rounds)});
  test::ChildProcess b = startChild({"increment", std::to_string(Rounds)});
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  EXPECT_EQ(test::waitProcess(a), 0);
  EXPECT_EQ(test::waitProcess(b), 0);
  EXPECT_EQ(counterOnDisk(), 2 * Rounds);
  // Taken after counterOnDisk has let its own guard go, for the direct read below. Both children
  // must add an entry to "wallets" in each round, so 2 * 300 leaves 600; a lost rewrite would
  // shorten the array.
  VaultLockGuard guard;
  EXPECT_EQ(readVaultRegistry()["wallets"].size(), 2u * Rounds);
}

TEST_F(VaultLockTest, ThreadsAndAProcessTogetherLoseNoUpdate) {
  constexpr int Rounds = 150;
  test::ChildProcess child = startChild({"increment", std::to_string(Rounds)});
  ASSERT_GT(child.pid, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < Rounds; ++i) incrementUnderLock();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(test::waitProcess(child), 0);
  // Three threads and one child, 150 rounds each: 600. Threads contend inside one process, where a
  // file lock alone may not keep them apart.
  EXPECT_EQ(counterOnDisk(), 4 * Rounds);
}

TEST_F(VaultLockTest, ANestedHolderKeepsTheByteLockUntilItsLastRelease) {
  const std::string marker = base() + "/child-had-the-lock";
  // Both acquires come before the child starts, otherwise the child could take the lock first and
  // leave its marker.
  acquireVaultLock();
  acquireVaultLock();
  test::ChildProcess child = startChild({"mark", marker});
  ASSERT_GT(child.pid, 0);
  releaseVaultLock();
  // Time for the child to start and reach the lock. A slow child can only make the check below
  // pass too easily, not fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(exists(marker)) << "the child got the lock while this thread still held it";
  EXPECT_EQ(vaultLock().depth, 1u);
  releaseVaultLock();
  EXPECT_EQ(test::waitProcess(child), 0);
  EXPECT_TRUE(exists(marker));
  EXPECT_EQ(vaultLock().depth, 0u);
  // The last release closes the lock file as well as bringing the depth from 1 to 0.
  EXPECT_EQ(vaultLock().file, platform::InvalidLockFile);
}

// The Windows build under Wine, beside a native build: Wine's byte locks (LockFileEx) and the
// machine's fcntl locks must be one lock, as Kivo and this program share the vault.
#ifdef QUILLMERE_NATIVE_LOCK_CHILD
class WineAndNativeLockTest : public VaultLockTest {
 protected:
  // The base set-up runs first, so the temporary data root is there even for a skipped test.
  void SetUp() override {
    VaultLockTest::SetUp();
    if (!exists(QUILLMERE_NATIVE_LOCK_CHILD))
      GTEST_SKIP() << "no native build's lock child at " << QUILLMERE_NATIVE_LOCK_CHILD;
  }
  static test::ChildProcess startNative(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLMERE_NATIVE_LOCK_CHILD);
    return test::startProcess(args);
  }
};

TEST_F(WineAndNativeLockTest, AWindowsAndANativeWriterTogetherLoseNoUpdate) {
  constexpr int Rounds = 150;
  test::ChildProcess native = startNative({"increment", std::to_string(Rounds)});
  test::ChildProcess windows = startChild({"increment", std::to_string(Rounds)});
  ASSERT_GT(native.pid, 0);
  ASSERT_GT(windows.pid, 0);
  // This process is the third writer beside the two children: 3 * 150 gives 450.
  for (int i = 0; i < Rounds; ++i) incrementUnderLock();
  EXPECT_EQ(test::waitProcess(native), 0);
  EXPECT_EQ(test::waitProcess(windows), 0);
  EXPECT_EQ(counterOnDisk(), 3 * Rounds);
}

TEST_F(WineAndNativeLockTest, ANativeProcessWaitsForTheByteAWindowsProcessHolds) {
  const std::string marker = base() + "/native-had-the-lock";
  acquireVaultLock();
  test::ChildProcess native = startNative({"mark", marker});
  ASSERT_GT(native.pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(exists(marker)) << "the native process got the lock while this one held it";
  releaseVaultLock();
  EXPECT_EQ(test::waitProcess(native), 0);
  EXPECT_TRUE(exists(marker));
}
#endif

// The file only carries the lock, so a writer leaves no content in it. Deleting it on release
// could leave two processes locking two different files under one name.
TEST_F(VaultLockTest, TheLockFileStaysOnDiskEmpty) {
  incrementUnderLock();
  EXPECT_TRUE(exists(root() + "/wallets.lock"));
  EXPECT_EQ(test::readText(root() + "/wallets.lock"), "");
}

}  // namespace
}  // namespace quillmere
