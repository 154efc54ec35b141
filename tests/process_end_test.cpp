// The end of a process with a worker still running: the process-wide records (the wallet
// mutex and state, the window's copy, the binding, the site settings, the vault's and the
// house registry's mutexes) outlive every worker, so a worker caught working on them while
// main returns breaks nothing. Under the sanitizer builds a record destroyed under the worker
// shows at once as a use after free; in a plain build only as the crash it may cause. The
// end is repeated a few times, since one end may miss the worker.
#include "test_support.h"

namespace quillmere {
namespace {

TEST(ProcessEnd, AWorkerStillUsingTheProcessWideRecordsDoesNotBreakTheEnd) {
  for (int run = 0; run < 3; ++run) {
    test::ChildProcess child = test::startProcess({QUILLMERE_EXIT_CHILD});
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(test::waitProcess(child), 0) << "run " << run;
  }
}

}  // namespace
}  // namespace quillmere
