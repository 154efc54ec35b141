#include "tools/kivo-sim/connect_answers.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "core/json_file.h"
#include "platform/platform.h"
#include "vault/data_root.h"

namespace quillmere::kivosim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view RequestSuffix = ".req.json";

// Ids of the requests in the folder that have no reply and that we have not seen yet,
// oldest first. A half-written request is never seen: the program writes "<id>.req.json.tmp"
// and renames it, and that name does not end in the suffix.
std::vector<std::string> waitingRequests(const std::string& folder,
                                         const std::set<std::string>& seen) {
  std::vector<std::string> ids;
  // Through the platform's wide listing: a narrow std::filesystem path is read in the ANSI code
  // page on Windows, which misses a profile folder such as "C:\users\Zoë 山田".
  std::vector<std::string> names;
  platform::listFolder(folder, names);
  for (const std::string& name : names) {
    if (name.size() <= RequestSuffix.size() || !name.ends_with(RequestSuffix)) continue;
    const std::string id = name.substr(0, name.size() - RequestSuffix.size());
    // The id becomes part of the reply's path.
    if (!isUsableWalletId(id) || seen.contains(id)) continue;
    if (platform::pathExists(folder + "/" + id + ".rep.json")) continue;
    ids.push_back(id);
  }
  // Ids are milliseconds: a shorter one is older.
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return ids;
}

std::string replyText(const AnswerOptions& options) {
  switch (options.mode) {
    case AnswerMode::ApproveWallet:
      return jsonText({{"ok", true}, {"wallet_id", options.wallet_id}}, 2);
    case AnswerMode::ApproveNoWallet:
      return jsonText({{"ok", true}}, 2);
    case AnswerMode::Deny:
      return jsonText({{"ok", false}}, 2);
    case AnswerMode::Raw:
      return options.raw_text;
    case AnswerMode::Silent:
      break;
  }
  return {};
}

std::string answerLabel(const AnswerOptions& options) {
  switch (options.mode) {
    case AnswerMode::ApproveWallet:
      return "approved " + options.wallet_id;
    case AnswerMode::ApproveNoWallet:
      return "approved";
    case AnswerMode::Deny:
      return "denied";
    case AnswerMode::Silent:
      return "silent";
    case AnswerMode::Raw:
      return "raw";
  }
  return {};
}

}  // namespace

AnswerOutcome answerConnectRequests(const AnswerOptions& options, std::uint32_t& answered,
                                    std::string& error) {
  answered = 0;
  const bool limited = options.time_limit.count() > 0;
  const Clock::time_point deadline = Clock::now() + options.time_limit;
  // Sleeps the wanted time, or only until the time limit when that comes first; false then.
  auto waitFor = [&](std::chrono::milliseconds wanted) {
    if (limited && Clock::now() + wanted >= deadline) {
      std::this_thread::sleep_until(deadline);
      return false;
    }
    std::this_thread::sleep_for(wanted);
    return true;
  };

  const std::string folder = dataRoot() + "/connect";
  platform::createFolders(folder);
  const std::string reply = replyText(options);
  const std::string label = answerLabel(options);
  std::set<std::string> seen;
  while (true) {
    for (const std::string& id : waitingRequests(folder, seen)) {
      if (options.delay.count() > 0 && !waitFor(options.delay)) return AnswerOutcome::TimedOut;
      if (options.mode != AnswerMode::Silent &&
          !platform::writeFileAtomic(folder + "/" + id + ".rep.json", reply,
                                     {.text = options.mode != AnswerMode::Raw, .secret = false})) {
        error = "cannot write the reply to request " + id;
        return AnswerOutcome::Failed;
      }
      seen.insert(id);
      ++answered;
      // Flushed at once: a test reads these lines while we keep running.
      std::printf("%s %s\n", id.c_str(), label.c_str());
      std::fflush(stdout);
      if (options.count != 0 && answered >= options.count) return AnswerOutcome::Done;
    }
    if (limited && Clock::now() >= deadline) return AnswerOutcome::TimedOut;
    // A wait cut short by the time limit still ends in one last look at the folder.
    waitFor(options.poll_interval);
  }
}

}  // namespace quillmere::kivosim
