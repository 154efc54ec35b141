// The parts of the chain HTTP client that need no network: the error line for a failed
// status, the body collector's limit, and which URLs get the house pin.
#include "https/paymail_http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ascii_text.h"
#include "https/reply_body.h"
#include "quillmere/build_config.h"

namespace quillmere {
namespace {

const std::string Dash = " \xE2\x80\x93 ";  // EN DASH between spaces

TEST(HttpErrorText, GivesOneLinePerStatusAndBody) {
  const std::string plain300 =
      std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c');
  const struct {
    long status;
    std::string body;
    std::string line;
  } cases[] = {
      {429, "",
       "HTTP 429" + Dash + "WhatsOnChain is rate-limiting. Wait a few seconds and try again."},
      {429, "{\"error\":\"slow down\"}",
       "HTTP 429" + Dash + "WhatsOnChain is rate-limiting. Wait a few seconds and try again."},
      {404, "<html><body>Not Found</body></html>", "HTTP 404"},
      {500, "oops <HTML>", "HTTP 500"},
      {502, "<!DOCTYPE html><p>bad gateway", "HTTP 502"},
      {503, "", "HTTP 503"},
      // Only those exact spellings count as HTML.
      {500, "<Html>x</Html>", "HTTP 500" + Dash + "<Html>x</Html>"},
      {400, "{\"code\":\"bad_request\"}\n", "HTTP 400" + Dash + "{\"code\":\"bad_request\"}"},
      {400, "  busy\t\r\n \r\n", "HTTP 400" + Dash + "  busy\t"},
      {400, "\r\n ", "HTTP 400" + Dash},
      {500, plain300, "HTTP 500" + Dash + plain300.substr(0, 120)},
      // The cut counts bytes: 60 two-byte characters fill it, the 61st is dropped.
      {500,
       [] {
         std::string text;
         for (int i = 0; i < 61; ++i) text += "\xC3\xA9";
         return text;
       }(),
       "HTTP 500" + Dash +
           [] {
             std::string text;
             for (int i = 0; i < 60; ++i) text += "\xC3\xA9";
             return text;
           }()},
  };
  for (const auto& c : cases) EXPECT_EQ(httpErrorText(c.status, c.body), c.line) << c.body;
}

// The paymail client refuses the chunk that would pass its limit; the site requests and the
// update check keep it. Either way the transfer is refused from that chunk on.
TEST(ReceiveBody, AppendsChunksUpToTheLimitThenRefuses) {
  char chunk[] = "cde";
  std::string body = "ab";
  ReceivedBody into{.text = &body, .limit = ChainBodyLimit, .pastLimit = PastLimit::RefuseChunk};
  EXPECT_EQ(receiveBody(chunk, 1, 3, &into), 3u);
  EXPECT_EQ(body, "abcde");

  body.assign(ChainBodyLimit - 3, 'x');
  EXPECT_EQ(receiveBody(chunk, 1, 3, &into), 3u);
  EXPECT_EQ(body.size(), ChainBodyLimit);
  // Taking nothing makes libcurl abort the transfer; the body does not grow past the limit.
  EXPECT_EQ(receiveBody(chunk, 1, 1, &into), 0u);
  EXPECT_EQ(body.size(), ChainBodyLimit);

  const struct {
    PastLimit pastLimit;
    std::size_t startSize;
    std::size_t chunkSize;
    std::size_t taken;
    std::size_t endSize;
  } cases[] = {
      {PastLimit::RefuseChunk, 7, 3, 3, 10},  {PastLimit::RefuseChunk, 8, 3, 0, 8},
      {PastLimit::RefuseChunk, 10, 1, 0, 10}, {PastLimit::KeepChunk, 7, 3, 3, 10},
      {PastLimit::KeepChunk, 8, 3, 0, 11},    {PastLimit::KeepChunk, 10, 1, 0, 11},
  };
  for (const auto& c : cases) {
    std::string text(c.startSize, 'x');
    ReceivedBody small{.text = &text, .limit = 10, .pastLimit = c.pastLimit};
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.pastLimit) << " from " << c.startSize);
    EXPECT_EQ(receiveBody(chunk, 1, c.chunkSize, &small), c.taken);
    EXPECT_EQ(text.size(), c.endSize);
  }
}

std::vector<std::string> entries(const curl_slist* list) {
  std::vector<std::string> texts;
  for (; list; list = list->next) texts.emplace_back(list->data);
  return texts;
}

TEST(AddHouseResolvePin, PinsBothHouseHostsWheneverTheUrlNamesHouseDomain) {
  const std::string house(HouseDomain);
  const std::string pin(HouseHostPin);
  EasyHandle handle(curl_easy_init());
  ASSERT_TRUE(handle);
  for (const std::string& url :
       {"https://" + house + "/.well-known/bsvalias", "https://www." + house + "/x",
        "https://shop.test/x?next=" + house}) {
    HeaderList list = addHouseResolvePin(handle.get(), url);
    EXPECT_EQ(entries(list.get()),
              (std::vector<std::string>{house + ":443:" + pin, "www." + house + ":443:" + pin}))
        << url;
  }
  const std::string upper = toUpperAscii(house);
  for (const std::string& url : {std::string("https://shop.test/x"), "https://" + upper + "/x"})
    EXPECT_EQ(addHouseResolvePin(handle.get(), url), nullptr) << url;
}

}  // namespace
}  // namespace quillmere
