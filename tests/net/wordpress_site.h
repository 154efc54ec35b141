// The real WordPress of `scripts/wordpress run` (Debian's package on nginx, php-fpm and
// MariaDB, https://shop.test inside the test network, the plugin installed from the zip this
// build writes), as the WordPress tests see it: its logins, its control command, raw HTTP
// requests to it, and a fixture base that starts every test from the same site.
//
//   scripts/testnet run -- scripts/wordpress run -- ctest --preset default -L net -R '^WordPress'
//
// Outside that, every WordPress test skips.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_file.h"
#include "scripted_server.h"

namespace quillmere::test {

struct WordPressLogin {
  std::string login;
  std::string email;
  std::string password;  // an application password, in WordPress's groups of four
};

// <run folder>/wordpress.json, written by scripts/wordpress.
struct WordPressSite {
  std::string site;        // "https://shop.test"
  std::string siteNoAuth;  // the same site behind a server that drops Authorization
  WordPressLogin admin;    // an Administrator
  WordPressLogin editor;   // an Editor: logs in, but may not manage options
  std::string control;     // <run folder>/wp, see scripts/wordpress-site.php
  std::string pluginZip;   // the package this build wrote, as installed
  std::string pluginFolder;
  std::string phpLog;
  std::string accessLog;         // lines of "host port method uri status"
  // WordPress's application-password logins and whom each request came from, one JSON line
  // each: {"event":"authenticated"|"failed"|"user","detail":..,"uri":..}
  std::string loginEvents;
  // While this file exists, WordPress refuses every application-password login with the
  // file's text as the reason, as a lockout plugin would.
  std::string refuseLogins;
  WordPressLogin subscriber;     // a Subscriber
  std::string version;           // WordPress's own, "6.1.9" or "6.8.12"
  bool plainPermalinks = false;  // else pretty ones: /%postname%/
  // A second WordPress with the plugin, installed in the folder /blog of the same host.
  std::string blogSite;  // "https://shop.test/blog"
  WordPressLogin blogAdmin;
  std::string blogControl;
};

// The path and query of a REST route ("/quillmere/v1/status") as this site's permalinks give
// it: "/wp-json" + route, or with plain permalinks "/index.php?rest_route=" + route. A query in
// route ("/x?a=1") stays a query.
std::string restPath(const WordPressSite& site, const std::string& route);

// path on a base address ("https://www.shop.test"); a path that starts with "/wp-json" is a
// REST route and is given in the site's own form (restPath).
std::string siteUrl(const WordPressSite& site, const std::string& base, const std::string& path);

// The site of QUILLMERE_WORDPRESS; false when there is none or its file cannot be read.
bool loadWordPressSite(WordPressSite& site);

// Runs the site's control command with the arguments; true when it exited 0. Its standard
// output goes to output when given; its errors go to the test's own.
bool wordpressControl(const WordPressSite& site, const std::vector<std::string>& args,
                      std::string* output = nullptr);

// The stored option as the control command reads it from the database: "exists", "value"
// (the unserialised PHP value) and "autoload". Discarded when it could not be read.
Json storedOption(const WordPressSite& site);

// One HTTP exchange as it went over the wire, with nothing added by the program's own
// request code: the test chooses every header and the body bytes.
struct RawReply {
  long status = 0;  // 0 when no reply arrived
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // curl's, when the transfer failed

  // The last header of that name (compared without case), or empty.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  // Every header of that name, in order.
  std::vector<std::string> headerValues(std::string_view name) const;
  Json json() const { return parseJson(body); }
};

RawReply rawRequest(const std::string& method, const std::string& url,
                    const std::vector<std::string>& headers = {}, const std::string& body = {});

// "Authorization: Basic ..." and "X-Quillmere-Auth: Basic ..." of user:pass.
std::string basicCredentials(const std::string& user, const std::string& pass);

// Lines of text from offset on in a file that grows (a log).
std::string textFrom(const std::string& path, std::size_t offset);
std::size_t fileSize(const std::string& path);

// Base of the WordPress tests: a fresh data root and DNS records (NetTest), the site reset to
// the plugin installed, active and holding no names, and at the end a check that PHP logged
// nothing from the plugin while the test ran. Skips outside `scripts/wordpress run`.
class WordPressTest : public NetTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  const WordPressSite& wp() const { return site_; }
  // The site's address of path; "/wp-json/..." paths in the site's own REST form.
  std::string url(const std::string& path) const { return siteUrl(site_, site_.site, path); }

 private:
  WordPressSite site_;
  std::size_t logStart_ = 0;
};

}  // namespace quillmere::test
