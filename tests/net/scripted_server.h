// The harness of the network tests: a scripted HTTPS server run as a child process, the DNS
// records of the test network, and a fixture base that skips outside the test network.
//
// The test network is made by `scripts/testnet run -- CMD`: a network namespace whose hosts
// (tests/net/hosts: shop.test, pay.test, other.test, kivo.example, ...) sit on loopback
// addresses, a DNS server on 127.0.0.53 that answers SRV and A records in the order they are
// set, and a test CA made for the run that libcurl trusts inside the namespace. Nothing in it
// reaches any other network. CMD sees the run folder in QUILLMERE_TESTNET.
//
// The net tests run one at a time (CTest RUN_SERIAL), so while a test runs it owns every host
// address and the DNS records; NetTest resets the records before each test.
//
// Typical use:
//
//   class PaymailNetTest : public quillmere::test::NetTest {};
//
//   TEST_F(PaymailNetTest, FetchesWellKnownFromSrvTarget) {
//     using namespace quillmere::test;
//     ASSERT_TRUE(setDnsRecords({srvRecord("_bsvalias._tcp.shop.test", 10, 0, 443, "pay.test")}));
//     ScriptedServer server;
//     ASSERT_TRUE(server.start({.names = {"pay.test"}},
//                              {{.method = "GET", .path = "/.well-known/bsvalias",
//                                .replies = {jsonReply(200, {{"capabilities", {{"pki",
//                                "x"}}}})}}}))
//         << server.error();
//     ... run the code under test against https://pay.test/... ...
//     std::vector<RecordedRequest> seen = server.requests();
//     ASSERT_EQ(seen.size(), 1u);
//     EXPECT_EQ(seen[0].header("user-agent"), "Quillmere/0.001");
//   }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_file.h"
#include "server_process.h"
#include "test_support.h"

namespace quillmere::test {

// ---- The test network ---------------------------------------------------------------------

// The run folder of the test network (QUILLMERE_TESTNET), or empty outside it.
std::string testnetFolder();

// The loopback address of a test host name of tests/net/hosts ("127.0.0.10" for "shop.test"),
// or empty for a name that is not there.
std::string testnetAddress(const std::string& name);

// One DNS record as a zone-file line would give it. Names are absolute (a trailing "." is
// implied); data is the record's text in zone-file form ("10 0 443 pay.test." for SRV).
struct DnsRecord {
  std::string name;
  std::string type;  // "SRV", "A", "TXT", "CNAME", ...
  std::string data;
};

// SRV: priority, weight, port and target exactly as given (a target "." is the root name).
DnsRecord srvRecord(const std::string& name, int priority, int weight, int port,
                    const std::string& target);
DnsRecord aRecord(const std::string& name, const std::string& address);

// Replaces the test's DNS records; the DNS server answers them from its next query on, in the
// order given here (it never rotates them). For a name and type that the test sets, the test's
// records replace the built-in A records of tests/net/hosts; every other name stays as it is.
// A name without records answers NXDOMAIN; a name with records of other types answers no data.
// False when the records could not be written (or outside the test network).
bool setDnsRecords(const std::vector<DnsRecord>& records);
// Back to the built-in records only.
bool clearDnsRecords();

// Fixture base of the net tests: a fresh data root (TempDataRoot), the DNS records reset, and
// GTEST_SKIP outside the test network. A derived SetUp must call NetTest::SetUp() first and
// return when IsSkipped().
class NetTest : public TempDataRoot {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// ---- The scripted server ------------------------------------------------------------------

// One scripted answer.
struct ScriptedReply {
  int status = 200;
  std::string body;
  // When not 0, the body is this many bytes of "x" instead of body, sent with a matching
  // Content-Length (for size limits).
  std::size_t bodyBytes = 0;
  // Extra headers, in order. Without a Content-Type here the answer has
  // "Content-Type: application/json". Content-Length is always set by the server.
  std::vector<std::pair<std::string, std::string>> headers;
  // Waits this long after reading the request, before the status line (for time-outs).
  int delayMs = 0;
  // Closes the connection without answering (after delayMs).
  bool hangUp = false;
};

// A reply with a JSON body, compact.
ScriptedReply jsonReply(int status, const Json& body);
// A redirect to location (absolute or relative), with an empty body.
ScriptedReply redirectReply(const std::string& location, int status = 302);

// One route. The first route that matches a request answers it; a request that no route
// matches is answered 404 with the body "no scripted route" (and recorded like any other).
struct ScriptedRoute {
  // "GET", "POST", "DELETE", ...; "*" matches every method. Compared exactly.
  std::string method = "GET";
  // Without prefix: equals the request path without its query; a path that holds "?" must
  // equal the whole request target. With prefix: the request target begins with it.
  std::string path;
  bool prefix = false;
  // The n-th request (from 0) that this route answers gets replies[n]; once they are used up
  // the last one repeats (so {429, 429, 200} answers 200 from the third request on). Empty:
  // answered 200 with an empty JSON object.
  std::vector<ScriptedReply> replies;
};

struct ServerOptions {
  // The host names served, all on the server's certificate (its subject alternative names);
  // the server listens on the address of each (tests/net/hosts or a literal IPv4 address).
  std::vector<std::string> names;
  // Also served, on their own addresses, but not on the certificate: a client that checks the
  // host name must refuse them.
  std::vector<std::string> uncertifiedNames;
  // When not empty, the server listens on these IPv4 addresses instead of the names' own
  // (the names stay on the certificate): a test of a client that must connect somewhere
  // other than where DNS points.
  std::vector<std::string> addresses;
  // Plain HTTP, no TLS (redirect-to-http cases).
  bool plainHttp = false;
  // The certificate comes from a CA made for this server alone, which nothing trusts.
  bool untrustedCa = false;
  // The certificate's validity ended a day ago.
  bool expiredCertificate = false;
  // The certificate's extended key usage is this instead of "serverAuth" (OpenSSL's names).
  std::string certificateUsage;
  // 0: 443, or 80 with plainHttp.
  int port = 0;
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string target;   // path with query, as sent
  std::string address;  // the local address it came to (which host)
  int port = 0;
  bool tls = false;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;                                          // the bytes as received

  // The first header of that name (compared without case), or empty.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

// One TLS handshake the server completed, in order of arrival.
struct RecordedHandshake {
  std::string address;   // the local address it came to (which host)
  bool resumed = false;  // an earlier session was resumed
};

// A scripted server run as a child process for the life of the object (stopped and waited for
// in the destructor, and killed with the test process if that dies first). Needs the test
// network. Not copyable. Start it on the test's own thread: the child is killed when the
// thread that started it ends.
class ScriptedServer {
 public:
  ScriptedServer() = default;
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Starts the server and returns once it listens on every address. False (see error())
  // when it could not: outside the test network, an unknown name, a port already taken.
  bool start(const ServerOptions& options, const std::vector<ScriptedRoute>& routes);
  // Replaces the routes; requests from now on see the new table with fresh reply counts.
  bool setRoutes(const std::vector<ScriptedRoute>& routes);
  // Stops the server and waits for it. Safe to call twice.
  void stop();
  bool running() const { return serverRunning(process_); }

  // Every request received so far, in order of arrival. A request is recorded before it is
  // answered, so a client that has its answer (or gave up waiting) finds it here.
  std::vector<RecordedRequest> requests() const;
  // Every TLS handshake completed so far; a connection kept open for several requests has
  // one. A handshake is recorded before the connection's first request is read.
  std::vector<RecordedHandshake> handshakes() const;
  // Forgets the requests and handshakes recorded so far.
  void clearRequests();

  // "https://" (or "http://") + the first name + (":" + port when not the default) + path.
  std::string url(const std::string& path) const;
  // Why start() or setRoutes() failed, with the server's own message when it gave one.
  const std::string& error() const { return error_; }

 private:
  ServerProcess process_;
  std::string folder_;
  std::string error_;
  ServerOptions options_;
};

}  // namespace quillmere::test
