// DLLs come from System32 only: a dnsapi.dll planted beside the program is never loaded,
// neither by the program's own SRV query nor, once the search is narrowed at start, by a
// plain load of the name. The plain load without the narrowing shows that the planted DLL is
// one the system would take.
//
// Windows searches the program's folder before System32 for a DLL that is not one of its
// "known DLLs", and dnsapi.dll is not one. Wine prefers its own built-in DLLs to any file of
// that name; its per-program setting "DllOverrides" dnsapi = "native,builtin" gives the probe
// Windows's order, so that under Wine too a planted file is what an unguarded load takes.
// Windows has no use for that key.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "test_support.h"

namespace quillmere {
namespace {

constexpr wchar_t ProbeOverrides[] =
    L"Software\\Wine\\AppDefaults\\library_search_probe.exe\\DllOverrides";

class LibrarySearchTest : public test::TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, ProbeOverrides, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t order[] = L"native,builtin";
    RegSetValueExW(key, L"dnsapi", 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, ProbeOverrides);
    TempDataRoot::TearDown();
  }
};

TEST_F(LibrarySearchTest, APlantedDnsapiBesideTheProgramIsNeverLoaded) {
  struct Case {
    const char* mode;
    bool plantedLoaded;
  } cases[] = {
      {"plain", true},
      {"query", false},
      {"restricted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string folder = base() + "/downloads-" + c.mode;
    ASSERT_TRUE(platform::createFolders(folder));
    const std::string probe = folder + "/" + platform::programFileName("library_search_probe");
    ASSERT_TRUE(platform::copyFileReplacing(QUILLMERE_LIBRARY_PROBE, probe));
    ASSERT_TRUE(platform::copyFileReplacing(QUILLMERE_PLANTED_DNSAPI, folder + "/dnsapi.dll"));

    test::ChildProcess child = test::startProcess({probe, c.mode});
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(test::waitProcess(child), 0);
    EXPECT_EQ(platform::pathExists(folder + "/planted-dnsapi-loaded"), c.plantedLoaded);
  }
}

}  // namespace
}  // namespace quillmere
