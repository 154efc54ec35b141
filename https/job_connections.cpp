#include "https/job_connections.h"

namespace quillmere {

namespace {

// The job of this thread. libcurl's shared connection cache is not safe between concurrent
// threads, so a share never leaves the thread that made it.
thread_local JobConnections* currentJob = nullptr;

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* job) {
  static_cast<JobConnections*>(job)->lockFor(data).lock();
}

void unlockShare(CURL*, curl_lock_data data, void* job) {
  static_cast<JobConnections*>(job)->lockFor(data).unlock();
}

}  // namespace

JobConnections::JobConnections() : outer_(currentJob) {
  share_.reset(curl_share_init());
  if (!share_) return;
  CURLSH* share = share_.get();
  const bool ok =
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShare) == CURLSHE_OK &&
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShare) == CURLSHE_OK &&
      curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!ok) {
    share_.reset();
    return;
  }
  currentJob = this;
}

JobConnections::~JobConnections() {
  if (!share_) return;
  currentJob = outer_;
  // Every handle of the job is gone by now (each transfer cleans up its own), so the share is
  // free to go, and its connections are closed with it. It goes here, while the locks it
  // takes on its way out still exist.
  share_.reset();
}

std::mutex& JobConnections::lockFor(curl_lock_data data) {
  const auto index = static_cast<std::size_t>(data);
  return locks_[index < locks_.size() ? index : 0];
}

bool shareJobConnections(CURL* handle) {
  if (!currentJob) return true;
  return curl_easy_setopt(handle, CURLOPT_SHARE, currentJob->share_.get()) == CURLE_OK;
}

}  // namespace quillmere
