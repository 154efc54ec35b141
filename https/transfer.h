// The one set-up of an HTTPS transfer. Every request of the program starts from openTransfer:
// HTTPS only, for the request and for any redirect libcurl follows; the certificate and host
// name verified against the process's one trust store; the body collected by receiveBody
// within its limit. What differs between the program's requests (time-outs, redirects, user
// agent, whether a job's connections are shared) is given by each caller; methods, headers,
// credentials and request bodies are set by the caller on the handle it gets back.
#pragma once

#include <optional>
#include <string>

#include "https/curl_handles.h"
#include "https/reply_body.h"

namespace quillmere {

struct TransferOptions {
  std::string url;
  // Where the reply's body goes; it must outlive the handle's transfers.
  ReceivedBody* body = nullptr;
  // Within a job (JobConnections) on this thread, the transfer shares its connections, DNS
  // answers and TLS sessions.
  bool shareJobConnections = true;
  // CURLOPT_CONNECTTIMEOUT and CURLOPT_TIMEOUT; 0 is libcurl's default (300 s to connect, no
  // limit in all).
  long connectSeconds = 0;
  long totalSeconds = 0;
  // Whether libcurl follows redirects itself, and how many (unset: libcurl's own limit).
  bool followRedirects = false;
  std::optional<long> maxRedirects = std::nullopt;
  // The User-Agent header; none when null.
  const char* userAgent = nullptr;
};

// A handle set up as described above, or null when there was no handle or an option did not
// take: a transfer we cannot vouch for is not sent.
EasyHandle openTransfer(const TransferOptions& options);

}  // namespace quillmere
