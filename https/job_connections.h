// The transfers of one job share what is worth keeping between them: open connections, DNS
// answers and TLS sessions. A publish talks to the same one or two hosts five times; without
// this each transfer would pay for its own connection and full TLS handshake.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "https/curl_handles.h"

namespace quillmere {

// While an object of this class lives, every HTTPS transfer that its thread prepares with
// shareJobConnections joins it; each transfer still has its own handle. Create it at the top
// of a job, on the job's thread. Scopes nest: the innermost one is used. When the share
// cannot be made, transfers go out on their own as before.
class JobConnections {
 public:
  JobConnections();
  ~JobConnections();
  JobConnections(const JobConnections&) = delete;
  JobConnections& operator=(const JobConnections&) = delete;

  // The share's lock, one mutex per kind of shared data.
  std::mutex& lockFor(curl_lock_data data);

 private:
  // The locks come first: the share takes them until it is gone.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  ShareHandle share_;
  JobConnections* outer_ = nullptr;

  friend bool shareJobConnections(CURL* handle);
};

// Joins the handle to the job running on this thread, if there is one. False when that did
// not take: such a handle must not be used.
bool shareJobConnections(CURL* handle);

}  // namespace quillmere
