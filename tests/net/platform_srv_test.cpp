// The platform's SRV lookup against the test network's DNS server, which keeps the order a
// test gives: the paymail client's choice of host rests on that order and on nothing but the
// answer section's SRV records reaching it.
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scripted_server.h"

namespace quillmere::platform {

bool operator==(const SrvAnswer& a, const SrvAnswer& b) {
  return a.priority == b.priority && a.weight == b.weight && a.port == b.port &&
         a.target == b.target;
}

void PrintTo(const SrvAnswer& s, std::ostream* os) {
  *os << "{" << s.priority << " " << s.weight << " " << s.port << " \"" << s.target << "\"}";
}

}  // namespace quillmere::platform

namespace quillmere::test {
namespace {

using platform::SrvAnswer;

using PlatformSrvTest = NetTest;

constexpr const char* Name = "_bsvalias._tcp.shop.test";

std::vector<DnsRecord> recordsOf(const std::vector<SrvAnswer>& answers) {
  std::vector<DnsRecord> records;
  for (const SrvAnswer& a : answers)
    records.push_back(srvRecord(Name, a.priority, a.weight, a.port,
                                a.target.empty() ? "." : a.target + "."));
  return records;
}

// Not sorted by priority or weight, a root target among them, and (the second list) more than
// fit in one UDP answer.
TEST_F(PlatformSrvTest, AnswersComeInTheOrderGivenWithoutTheTrailingDot) {
  const std::vector<SrvAnswer> mixed = {{10, 5, 443, "b.shop.test"},
                                        {1, 0, 8443, "a.shop.test"},
                                        {10, 0, 443, "c.other.test"},
                                        {0, 0, 0, ""}};
  std::vector<SrvAnswer> many;
  for (int i = 0; i < 40; ++i)
    many.push_back({static_cast<std::uint16_t>(40 - i), static_cast<std::uint16_t>(i), 443,
                    "target-" + std::to_string(i) + ".srv.test"});
  for (const std::vector<SrvAnswer>* want : std::vector<const std::vector<SrvAnswer>*>{&mixed, &many}) {
    ASSERT_TRUE(setDnsRecords(recordsOf(*want)));
    std::vector<SrvAnswer> got = {{9, 9, 9, "left over"}};
    ASSERT_TRUE(platform::querySrv(Name, got));
    EXPECT_EQ(got, *want);
  }
}

// An address for a target may come back beside the SRV records; it is not an answer.
TEST_F(PlatformSrvTest, OnlyTheSrvRecordsOfTheAnswerCount) {
  std::vector<DnsRecord> records = recordsOf({{5, 1, 443, "pay.shop.test"}});
  records.push_back(aRecord("pay.shop.test", "127.0.0.30"));
  records.push_back(aRecord(Name, "127.0.0.31"));
  ASSERT_TRUE(setDnsRecords(records));
  std::vector<SrvAnswer> got;
  ASSERT_TRUE(platform::querySrv(Name, got));
  EXPECT_EQ(got, (std::vector<SrvAnswer>{{5, 1, 443, "pay.shop.test"}}));
}

TEST_F(PlatformSrvTest, ANameWithoutSrvRecordsHasNoAnswers) {
  ASSERT_TRUE(setDnsRecords({aRecord("pay.shop.test", "127.0.0.30")}));
  for (const std::string& name :
       {std::string(Name), std::string("pay.shop.test"), std::string("_bsvalias._tcp.none.test")}) {
    std::vector<SrvAnswer> got = {{9, 9, 9, "left over"}};
    EXPECT_FALSE(platform::querySrv(name, got)) << name;
    EXPECT_TRUE(got.empty()) << name;
  }
}

}  // namespace
}  // namespace quillmere::test
