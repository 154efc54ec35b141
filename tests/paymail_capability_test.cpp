// From a service's capability templates to URLs: expansion, the host check that keeps a
// paymail host from sending the program elsewhere, and the SRV record choice.
#include "paymail/capability_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paymail/paymail_host.h"
#include "paymail/published_name.h"
#include "test_support.h"

namespace quillmere {
namespace {

TEST(ExpandPaymailTemplate, ReplacesBothPlaceholdersEverywhere) {
  EXPECT_EQ(expandPaymailTemplate("https://a.b/x/{alias}/{domain.tld}", "bob", "a.b"),
            "https://a.b/x/bob/a.b");
  EXPECT_EQ(expandPaymailTemplate("{alias}{alias}/{domain.tld}?d={domain.tld}", "b", "c.d"),
            "bb/c.d?d=c.d");
  // A placeholder the expansion does not know, here {pubkey}, stays as it is.
  EXPECT_EQ(expandPaymailTemplate("https://a.b/{pubkey}/{alias}", "bob", "a.b"),
            "https://a.b/{pubkey}/bob");
}

TEST(ExpandPaymailTemplate, DoesNotExpandWhatItInserted) {
  // An alias cannot hold braces, but the expansion must not loop on any input.
  EXPECT_EQ(expandPaymailTemplate("{alias}/{alias}", "{alias}", "a.b"), "{alias}/{alias}");
}

// The size makes the cost visible: an expansion that shifted or rebuilt the whole text at each
// placeholder would take time growing with the square of the length.
TEST(ExpandPaymailTemplate, ExpandsAMegabyteOfPlaceholders) {
  // Every piece holds both placeholders, side by side and apart, and a brace that opens none.
  const std::string piece = "/{alias}{domain.tld}?{alias}={domain.tld}{";
  const std::string expanded = "/bobshop.test?bob=shop.test{";
  std::string pattern, expected;
  // A piece has 42 bytes and four placeholders, so the loop ends after 24967 pieces with nearly
  // 100,000 placeholders. Each piece's last brace stands right before the next piece's "/", so it
  // must be kept without swallowing the placeholder that follows.
  while (pattern.size() < 1024 * 1024) {
    pattern += piece;
    expected += expanded;
  }
  // The text ends inside a placeholder, which has to come out unchanged and must not lead the scan
  // past the end.
  pattern += "{alias";
  expected += "{alias";
  EXPECT_EQ(expandPaymailTemplate(pattern, "bob", "shop.test"), expected);
}

TEST(IsHttpsUrlOnHost, AcceptsOnlyTheExactAuthority) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://a.b", true},
      {"https://a.b/", true},
      {"https://a.b/x?y=https://c.d/", true},
      {"https://A.b/x", false},
      {"https://a.b:443/x", false},
      {"https://a.b./x", false},
      {"https://user@a.b/x", false},
      {"https://a.b@c.d/x", false},
      {"http://a.b/x", false},
      {"HTTPS://a.b/x", false},
      {"https://a.b?x=1", false},
      {"https://a.b#x", false},
      {"https://a.bc/x", false},
      {"https://x.a.b/x", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHttpsUrlOnHost(c.url, "a.b"), c.ok) << c.url;
}

TEST(IsHttpsUrlOnHost, NoUrlIsOnAnEmptyHost) {
  EXPECT_FALSE(isHttpsUrlOnHost("https://", ""));
  EXPECT_FALSE(isHttpsUrlOnHost("https:///x", ""));
}

TEST(CapabilityUrl, GivesExpandedUrlsOnTheServiceHostOrTheDomainOnly) {
  // The service host is pay.test and the paymail domain below is shop.test; a URL may be on
  // either. The nested braces build a JSON object from key and value pairs, so "number" and
  // "object" are members whose values are no strings.
  const PaymailService service{"pay.test",
                               {{"pki", "https://pay.test/id/{alias}@{domain.tld}"},
                                {"paymentDestination", "https://shop.test/address/{alias}"},
                                {"elsewhere", "https://other.test/id/{alias}"},
                                {"plain", "http://pay.test/id/{alias}"},
                                {"port", "https://pay.test:8443/id/{alias}"},
                                {"number", 7},
                                {"object", {{"url", "https://pay.test/"}}},
                                {"6745385c3fc0", "https://pay.test/hex/{alias}"}}};
  const struct {
    const char* key;
    const char* url;
  } cases[] = {
      {"pki", "https://pay.test/id/bob@shop.test"},
      {"paymentDestination", "https://shop.test/address/bob"},
      {"elsewhere", ""},
      {"plain", ""},
      {"port", ""},
      {"number", ""},
      {"object", ""},
      {"missing", ""},
  };
  // An absent capability, a value that is no string and a URL on another host all give the same
  // empty string.
  for (const auto& c : cases)
    EXPECT_EQ(capabilityUrl(service, "bob", "shop.test", c.key), c.url) << c.key;
}

TEST(ReadWellKnownDocument, TakesANonEmptyCapabilitiesObjectWithinTheNestingLimit) {
  const struct {
    const char* name;
    std::string body;
    bool read;
  } cases[] = {
      {"a document", R"({"bsvalias":"1.0","capabilities":{"pki":"https://h.test/{alias}"}})", true},
      {"no capabilities", R"({"bsvalias":"1.0"})", false},
      {"empty capabilities", R"({"capabilities":{}})", false},
      {"capabilities as a list", R"({"capabilities":["pki"]})", false},
      {"an error page", "<html>502</html>", false},
      {"capabilities nested past any real document",
       R"({"capabilities":{"pki":"https://h.test/{alias}","x":)" +
           test::nestedArrays(test::HostileNesting) + "}}",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows gives the worker that reads this 1 MB of stack.
    test::onSmallStack([&] {
      // The service starts with contents of its own, so the host check below shows that a refused
      // document leaves the earlier host in place.
      PaymailService service{"before.test", Json{{"k", "v"}}};
      EXPECT_EQ(readWellKnownDocument(c.body, "h.test", service), c.read);
      EXPECT_EQ(service.serviceHost, c.read ? "h.test" : "before.test");
    });
  }
}

// The sample keys are much shorter than a real public key: the function lowers the letters and
// does not check the length. In the last case a good pubkey stands before the deep nesting, yet
// the whole body is refused.
TEST(ServedPubkey, IsTheLowerCasedStringPubkeyOfAnObject) {
  const struct {
    std::string body;
    const char* pubkey;
  } cases[] = {
      {R"({"bsvalias":"1.0","handle":"bob@h.test","pubkey":"02AbCd"})", "02abcd"},
      {R"({"pubkey":2})", ""},
      {R"([{"pubkey":"02ab"}])", ""},
      {"<html>200</html>", ""},
      {R"({"pubkey":"02ab","x":)" + test::nestedArrays(test::HostileNesting) + "}", ""},
  };
  for (const auto& c : cases) {
    // The body is cut to 60 characters in the message because the nested one is long.
    test::onSmallStack([&] { EXPECT_EQ(servedPubkey(c.body), c.pubkey) << c.body.substr(0, 60); });
  }
}

TEST(ChoosePaymailHost, TakesTheBestPriorityOnPort443AndTheLaterOfEquals) {
  using platform::SrvAnswer;
  const struct {
    const char* name;
    // Each answer is priority, weight, port and target. In the second case the port must be
    // checked before priorities are compared: the 5 on port 8443 would otherwise beat both tens.
    // Of those two, the later one, "g.h.i", wins.
    std::vector<SrvAnswer> answers;
    const char* host;
  } cases[] = {
      {"none", {}, ""},
      {"a lower priority on another port is skipped",
       {{10, 0, 443, "a.b.c."}, {5, 0, 8443, "d.e.f."}, {10, 0, 443, "g.h.i"}},
       "g.h.i"},
      {"a lower priority number wins whatever its place",
       {{20, 0, 443, "a.test"}, {10, 0, 443, "b.test"}, {30, 0, 443, "c.test"}},
       "b.test"},
      {"weights are not consulted", {{10, 90, 443, "a.test"}, {10, 1, 443, "b.test"}}, "b.test"},
      {"a bad target does not raise the bar",
       {{1, 0, 443, "."}, {2, 0, 443, "bad_host.test"}, {10, 0, 443, "ok.test"}},
       "ok.test"},
      {"an empty target is skipped", {{10, 0, 443, "a.test"}, {10, 0, 443, ""}}, "a.test"},
      {"trailing dots go, letters are lowered", {{10, 0, 443, "Pay.Test.."}}, "pay.test"},
      {"only other ports", {{10, 0, 80, "a.test"}, {10, 0, 8443, "b.test"}}, ""},
  };
  // An answer with an unusable target must not count as the best so far: if "." with priority 1
  // did, "ok.test" with priority 10 would lose to a host that cannot be used.
  for (const auto& c : cases) EXPECT_EQ(choosePaymailHost(c.answers), c.host) << c.name;
}

}  // namespace
}  // namespace quillmere
