// The paymail name rules: what an alias and a domain may hold, and how typed text becomes a
// name.
#include "paymail/paymail_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

TEST(PaymailAlias, AcceptsOnlyItsBytesAndLength) {
  const struct {
    std::string alias;
    bool ok;
  } cases[] = {
      {"a", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"a.b+c_d-e", true},
      {"..a", true},  // no rule against leading or doubled dots
      {".a.", true},
      // Dots alone are a path segment, never a name: "/id/.." would mean another route.
      {".", false},
      {"..", false},
      {std::string(64, '.'), false},
      {"A1", true},
      {"a b", false},
      {"a/b", false},
      {"a@b", false},
      {"a%20", false},
      {"\xC3\xA4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPaymailAlias(c.alias), c.ok) << c.alias;
}

TEST(PaymailDomain, AcceptsOnlyDottedHostNamesOfItsLength) {
  const struct {
    std::string domain;
    bool ok;
  } cases[] = {
      {"a.b", true},
      {"-a.b", true},  // hyphen placement is left to DNS
      {"ab", false},
      {"abc", false},
      {".a.b", false},
      {"a.b.", false},
      {"a..b", false},
      {"a_b.c", false},
      {"a.b:443", false},
      {"a.b/x", false},
      {std::string(251, 'a') + ".b", true},
      {std::string(252, 'a') + ".b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPaymailDomain(c.domain), c.ok) << c.domain;
}

TEST(ParsePaymail, LowerCasesAndTrimsSpacesAndTabs) {
  PaymailName name;
  ASSERT_TRUE(parsePaymail(" Alice@Shop.Test\t", name));
  EXPECT_EQ(name.alias, "alice");
  EXPECT_EQ(name.domain, "shop.test");
}

TEST(ParsePaymail, RefusesAnythingButOneAtBetweenValidHalves) {
  for (const char* text : {"", " \t ", "alice", "@shop.test", "alice@", "alice@@shop.test",
                           "alice@shop@test", "a@b@shop.test", "alice@shop", "a b@shop.test",
                           // only spaces and tabs are trimmed
                           "alice@shop.test\n", "\ralice@shop.test"}) {
    PaymailName name{"kept", "kept.test"};
    EXPECT_FALSE(parsePaymail(text, name)) << text;
    EXPECT_EQ(name.alias, "kept");
  }
}

}  // namespace
}  // namespace quillmere
