// Sealing the settings password for the current user: the key file in the user's config
// folder, blobs that were tampered with, keys of another account, and first use in a race.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "site/secret.h"
#include "test_support.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

// Sets an environment variable for the life of the object (nullptr: unset) and puts the old
// value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  void set(const char* value) {
    if (value)
      test::setEnv(name_, value);
    else
      test::unsetEnv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SecretTest : public test::TempDataRoot {
 protected:
  void SetUp() override {
    TempDataRoot::SetUp();
    home_.emplace("HOME", (base() + "/home").c_str());
    config_.emplace("XDG_CONFIG_HOME", (base() + "/config").c_str());
  }
  void TearDown() override {
    config_.reset();
    home_.reset();
    TempDataRoot::TearDown();
  }
  // Another user account, as far as the key is concerned: a config folder of its own.
  void useConfig(const std::string& folder) { config_->set(folder.c_str()); }
  std::string keyFolder(const std::string& config) const { return config + "/Orbisdale"; }
  std::string keyPath(const std::string& config) const { return keyFolder(config) + "/secret.key"; }
  std::string defaultConfig() const { return base() + "/config"; }

  static std::string seal(std::string_view plain) {
    std::string sealed;
    EXPECT_TRUE(platform::protectForUser(plain, sealed));
    return sealed;
  }
  // Through the wiped string the platform fills, starting from what plain held.
  static bool opens(std::string_view sealed, std::string& plain) {
    SecretString opened(plain.data(), plain.size());
    const bool ok = platform::unprotectForUser(sealed, opened);
    plain.assign(opened.data(), opened.size());
    return ok;
  }

 private:
  std::optional<ScopedEnv> home_;
  std::optional<ScopedEnv> config_;
};

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(SecretTest, RoundTripsAnyTextWithoutKeepingItInClear) {
  const std::string longText(5000, 'p');
  for (const std::string& plain : {std::string(), std::string("abcdEFGH1234ijklMNOP5678"),
                                   std::string("caf\xC3\xA9"), std::string("a\0b", 3), longText}) {
    const std::string sealed = seal(plain);
    if (!plain.empty()) {
      EXPECT_EQ(sealed.find(plain), std::string::npos);
    }
    // A fresh nonce each time: the same password never seals to the same bytes.
    EXPECT_NE(seal(plain), sealed);
    std::string opened = "left over";
    ASSERT_TRUE(opens(sealed, opened));
    EXPECT_EQ(opened, plain);
  }
  const std::string text = protectSecret("abcdEFGH1234");
  EXPECT_NE(text, "");
  EXPECT_EQ(unprotectSecret(text), "abcdEFGH1234");
}

TEST_F(SecretTest, KeepsOneOwnerOnlyKeyInTheUsersConfigFolder) {
  struct Case {
    std::optional<std::string> xdgConfigHome;  // nullopt: unset
    std::string expectedConfig;
  } cases[] = {
      {base() + "/xdg", base() + "/xdg"},
      {std::nullopt, base() + "/home/.config"},
      {"", base() + "/home/.config"},
      // A relative value does not count: the key must not follow the working folder.
      {"relative/config", base() + "/home/.config"},
  };
  for (const Case& c : cases) {
    ScopedEnv env("XDG_CONFIG_HOME", c.xdgConfigHome ? c.xdgConfigHome->c_str() : nullptr);
    const std::string first = seal("one");
    seal("two");
    const std::string key = keyPath(c.expectedConfig);
    ASSERT_TRUE(test::exists(key)) << key;
    EXPECT_EQ(modeOf(keyFolder(c.expectedConfig)), 0700u);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(fs::file_size(key), 32u);
    // Nothing else is left beside it, such as the temporary file of its creation.
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFolder(c.expectedConfig)),
                            fs::directory_iterator()),
              1);
    std::string opened;
    EXPECT_TRUE(opens(first, opened));
    EXPECT_EQ(opened, "one");
    fs::remove_all(c.expectedConfig);
  }
  EXPECT_FALSE(test::exists("relative"));
}

TEST_F(SecretTest, ATamperedBlobDoesNotOpen) {
  const std::string sealed = seal("abcdEFGH1234");
  const std::size_t tag = sealed.size() - 16;
  auto flipped = [&](std::size_t at) {
    std::string copy = sealed;
    copy[at] = static_cast<char>(copy[at] ^ 0x01);
    return copy;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"version", flipped(0)},
      {"nonce", flipped(1)},
      {"cipher text", flipped(13)},
      {"tag", flipped(tag)},
      {"last tag byte", flipped(sealed.size() - 1)},
      {"cut by one", sealed.substr(0, sealed.size() - 1)},
      {"one byte more", sealed + "x"},
      {"header only", sealed.substr(0, 13)},
      {"empty", ""},
  };
  for (const auto& [what, blob] : cases) {
    std::string opened = "left over";
    EXPECT_FALSE(opens(blob, opened)) << what;
    EXPECT_EQ(opened, "") << what;
  }
  EXPECT_EQ(unprotectSecret("not a sealed blob at all"), "");
  EXPECT_EQ(unprotectSecret(""), "");
  EXPECT_EQ(unprotectSecret("===="), "");
}

TEST_F(SecretTest, AnotherAccountsKeyOrALostKeyOpensNothing) {
  const std::string mine = seal("mine");
  const std::string other = base() + "/other-config";
  useConfig(other);
  std::string opened;
  EXPECT_FALSE(opens(mine, opened));
  // Opening never makes a key: a new one could not open anything anyway.
  EXPECT_FALSE(test::exists(keyPath(other)));
  const std::string theirs = seal("theirs");

  useConfig(defaultConfig());
  EXPECT_FALSE(opens(theirs, opened));
  ASSERT_TRUE(platform::removeFile(keyPath(defaultConfig())));
  EXPECT_FALSE(opens(mine, opened));
  EXPECT_FALSE(test::exists(keyPath(defaultConfig())));
}

TEST_F(SecretTest, AKeyFileOthersCouldReadOrReplaceIsRefusedAndKept) {
  struct Case {
    const char* what;
    void (*spoil)(const std::string& folder, const std::string& key);
  } cases[] = {
      {"group readable",
       [](const std::string&, const std::string& key) { ::chmod(key.c_str(), 0640); }},
      {"world readable",
       [](const std::string&, const std::string& key) { ::chmod(key.c_str(), 0604); }},
      {"too short", [](const std::string&, const std::string& key) { fs::resize_file(key, 31); }},
      {"too long", [](const std::string&, const std::string& key) { fs::resize_file(key, 33); }},
      {"a link to a good key",
       [](const std::string& folder, const std::string& key) {
         fs::rename(key, folder + "/elsewhere");
         fs::create_symlink(folder + "/elsewhere", key);
       }},
      {"folder writable by the group",
       [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0770); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string config = base() + "/config" + std::to_string(n++);
    useConfig(config);
    const std::string sealed = seal("abcdEFGH1234");
    c.spoil(keyFolder(config), keyPath(config));
    const std::string before = readText(keyPath(config));

    std::string opened;
    EXPECT_FALSE(opens(sealed, opened)) << c.what;
    std::string again;
    EXPECT_FALSE(platform::protectForUser("x", again)) << c.what;
    // A refused key is not replaced: whatever it sealed may still be opened once it is fixed.
    EXPECT_EQ(readText(keyPath(config)), before) << c.what;
  }
}

TEST_F(SecretTest, ProcessesRacingToMakeTheFirstKeyAllSealWithTheSameOne) {
  constexpr int Threads = 8;
  for (int round = 0; round < 10; ++round) {
    useConfig(base() + "/race" + std::to_string(round));
    std::vector<std::string> sealed(Threads);
    std::latch start(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        platform::protectForUser("secret " + std::to_string(i), sealed[i]);
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < Threads; ++i) {
      std::string opened;
      EXPECT_TRUE(opens(sealed[i], opened)) << "round " << round << " thread " << i;
      EXPECT_EQ(opened, "secret " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace quillmere
