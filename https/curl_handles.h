// Owners for what libcurl hands out: one deleter per kind, so that every handle, list, parsed
// URL and text that libcurl made goes back to it the one right way.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace quillmere {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};
struct CurlShareCleanup {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

using EasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;
// Any curl_slist: header lines, resolve entries.
using HeaderList = std::unique_ptr<curl_slist, CurlSlistFree>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;
// Text that libcurl allocated for us (curl_url_get, curl_easy_escape, ...).
using CurlText = std::unique_ptr<char, CurlTextFree>;
using ShareHandle = std::unique_ptr<CURLSH, CurlShareCleanup>;

// Appends a line (a header, a resolve entry) to the list. On failure the list stays as it was
// and still belongs to its owner; false then.
inline bool appendToList(HeaderList& list, const char* line) {
  curl_slist* head = curl_slist_append(list.get(), line);
  if (!head) return false;
  // Appending to a list keeps its head; only the first append makes one.
  (void)list.release();
  list.reset(head);
  return true;
}

}  // namespace quillmere
