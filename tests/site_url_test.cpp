// Turning the typed site address into the https base URL and host the program talks to.
#include <gtest/gtest.h>

#include <string>

#include "site/site_url.h"

namespace quillmere {
namespace {

TEST(NormaliseSiteTest, AcceptsHostsPathsAndHttpsUrls) {
  struct Case {
    const char* typed;
    const char* base;
    const char* host;
  } cases[] = {
      {"Shop.Example.COM", "https://shop.example.com", "shop.example.com"},
      {"  shop.test\t\n", "https://shop.test", "shop.test"},
      {"HTTPS://Shop.Test/My/Blog/?p=1#top", "https://shop.test/My/Blog", "shop.test"},
      {"hTTpS://shop.test", "https://shop.test", "shop.test"},
      {"shop.test:443/blog", "https://shop.test/blog", "shop.test"},
      {"https://shop.test:443", "https://shop.test", "shop.test"},
      {"shop.test///", "https://shop.test", "shop.test"},
      {"shop.test#/x/", "https://shop.test", "shop.test"},
      {"shop.test/a?b/c", "https://shop.test/a", "shop.test"},
      {"shop.test/blog/?", "https://shop.test/blog", "shop.test"},
      // An "@" after the host is part of the path, not user-info.
      {"shop.test/@bob", "https://shop.test/@bob", "shop.test"},
      // A single label is fine here; the publish job asks for a "." itself.
      {"localhost", "https://localhost", "localhost"},
      // Only ASCII letters change case; other bytes pass through.
      {"Caf\xC3\x89.Test", "https://caf\xC3\x89.test", "caf\xC3\x89.test"},
      // Digits and hyphens are host name characters; a backslash in the path is the path's.
      {"xn--caf-dma.test", "https://xn--caf-dma.test", "xn--caf-dma.test"},
      {"10.0.0.7/wp", "https://10.0.0.7/wp", "10.0.0.7"},
      {"my-shop.test/a\\b", "https://my-shop.test/a\\b", "my-shop.test"},
  };
  for (const Case& c : cases) {
    const std::string typed = c.typed;
    const SiteUrl url = normaliseSite(typed);
    EXPECT_TRUE(url.ok) << c.typed;
    EXPECT_EQ(url.base, c.base) << c.typed;
    EXPECT_EQ(url.host, c.host) << c.typed;
    EXPECT_EQ(typed, c.typed);
  }
}

TEST(NormaliseSiteTest, RefusesWhatCannotBeAWordPressHomeOverHttps) {
  for (const char* typed : {
           "",
           "   ",
           "\t\r\n",
           "http://shop.test",
           "HTTP://shop.test/blog",
           "https://",
           "https:///blog",
           "/blog",
           "?x",
           "//shop.test",
           "shop.test:8443",
           "shop.test:",
           "shop.test:0443",
           "shop.test:4430",
           "shop.test:443:",
           // Only the last port would be stripped, leaving the login to go to another one.
           "shop.test:8443:443",
           "shop.test::443",
           "https://shop.test:443:443/blog",
           "https://shop.test:80/blog",
           ":443",
           "bob@shop.test",
           "https://bob:pw@shop.test/",
           "shop .test",
           ".shop.test",
           "shop.test.",
           "shop.test.:443",
           ".",
           "shop..test",
           // Characters that no host name holds: libcurl would refuse or reinterpret them.
           "shop\\test",
           "https://shop.test\\.evil.test/",
           "shop.test\\",
           "\\\\shop.test\\blog",
           "sh%6Fp.test",
           "shop_test.example",
           "*.shop.test",
           "shop.test;evil",
           "\"shop.test\"",
           "shop,test",
           "[::1]",
           "shop.test!",
           "<shop.test>",
       }) {
    const SiteUrl url = normaliseSite(typed);
    EXPECT_FALSE(url.ok) << '"' << typed << '"';
    EXPECT_EQ(url.base, "") << typed;
    EXPECT_EQ(url.host, "") << typed;
  }
}

TEST(NormaliseSiteTest, RefusesControlBytesAnywhereInsideTheAddress) {
  using namespace std::string_literals;
  for (const std::string& typed : {
           "evil.test\0.shop.test"s,
           "shop.test\0"s,
           "\0shop.test"s,
           "https://shop.test/blog\0/x"s,
           "shop.test/a\x01"s,
           "shop\x1f.test"s,
           "shop.test\x7f"s,
           "shop\t.test"s,
           "shop.test\r\nHost: evil.test"s,
           "https://shop.test/\n"s + "blog",
       }) {
    const SiteUrl url = normaliseSite(typed);
    EXPECT_FALSE(url.ok) << testing::PrintToString(typed);
    EXPECT_EQ(url.base, "");
    EXPECT_EQ(url.host, "");
  }
  // Bytes of 0x80 and above are UTF-8 text, not control bytes.
  EXPECT_TRUE(normaliseSite("caf\xC3\xA9.test/\xC2\x80").ok);
}

}  // namespace
}  // namespace quillmere
