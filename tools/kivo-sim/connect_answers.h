// Kivo's side of the connect exchange: it watches "<data root>/connect" and answers each
// request file "<id>.req.json" with a reply file "<id>.rep.json".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillmere::kivosim {

enum class AnswerMode {
  ApproveWallet,    // {"ok": true, "wallet_id": id}
  ApproveNoWallet,  // {"ok": true}
  Deny,             // {"ok": false}
  Silent,           // no reply at all, as when the user never decides
  Raw,              // the given text, byte for byte
};

struct AnswerOptions {
  AnswerMode mode = AnswerMode::Deny;
  std::string wallet_id;                         // ApproveWallet
  std::string raw_text;                          // Raw
  std::uint32_t count = 1;                       // 0: no limit
  std::chrono::milliseconds time_limit{30'000};  // 0: no limit
  std::chrono::milliseconds poll_interval{50};
  std::chrono::milliseconds delay{0};  // before each answer
};

enum class AnswerOutcome { Done, TimedOut, Failed };

// Answers requests that have no reply yet, oldest id first, those already waiting at the
// start included, until count are answered or the time limit passes. Each request is
// answered once. Prints "<id> <answer>" per request on standard output as it goes.
AnswerOutcome answerConnectRequests(const AnswerOptions& options, std::uint32_t& answered,
                                    std::string& error);

}  // namespace quillmere::kivosim
