// The site's replies: the plugin state of a status reply, the message of an error reply and
// the text for a refused login, for any body under the statuses that matter.
#include "fuzz_support.h"
#include "site/site_reply.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SiteReply reply;
  reply.body = fuzz::text(data, size);
  for (const std::int32_t status : {0, 200, 401, 403, 404, 500}) {
    reply.status = status;
    const PluginState state = pluginStateOf(reply);
    QUILLMERE_FUZZ_CHECK(status == 200 || state == PluginState::Absent);
    const std::string refusal = loginErrorText(reply);
    QUILLMERE_FUZZ_CHECK(refusal.empty() == (status != 401 && status != 403));
  }
  replyMessage(reply.body);
  return 0;
}
