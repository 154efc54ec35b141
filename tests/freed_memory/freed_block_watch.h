// A heap watch for the freed-memory tests: this program's own free() and realloc() stand in
// front of glibc's, so every block that anything in the process gives back (C++ through
// operator delete, libcurl, OpenSSL, the C library's callers) is looked at before it goes.
//
// While needles are set, every freed block is searched for them; while the watch is also
// armed, a block that still holds one is recorded with the stack that freed it. A block that
// holds one is zeroed either way, so that what the test itself leaves behind outside the
// armed stretch cannot come back inside it in a reused block.
//
// A needle counts as found when any 8 aligned bytes of it are in the block, so every left-over
// run of 15 bytes or more of it is caught, wherever it starts.
#pragma once

#include <string>
#include <vector>

namespace quillmere::test {

void setFreedBlockNeedles(const std::vector<std::string>& needles);
void clearFreedBlockNeedles();

// Starts recording.
void armFreedBlockWatch();
// Stops recording and gives one line per block found since arming: which needle, the
// block's size, and the stack that freed it.
std::vector<std::string> disarmFreedBlockWatch();

// The findings as one text for a test's failure message.
std::string describeFindings(const std::vector<std::string>& findings);

}  // namespace quillmere::test
