// Setting up libcurl for the process.
#pragma once

namespace quillmere {

// curl_global_init for everything the program fetches, with memory functions that wipe every
// block libcurl gives back: the requests it builds, its copies of the login, of the header
// lines and of the request body all hold the site password. Once per process, before any
// other thread exists and before any transfer. False when libcurl could not be set up.
bool initHttpClient();

}  // namespace quillmere
