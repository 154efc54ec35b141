// What a site job works on: a copy of the settings and the typed name, taken on the window
// thread when the job starts, so that nothing the job reads changes under it.
#pragma once

#include <string>

#include "site/site_request.h"

namespace quillmere {

struct JobInputs {
  std::string alias;  // the name field's text, trimmed and lower-cased
  std::string site;
  std::string user;
  std::string pass;
  // The site's time limits; tests shorten them.
  SiteTimeouts timeouts;
};

// Tells Kivo that the names of this PC changed: the registered message
// "Orbisdale.PaynameAccepted" to Kivo's window, when Kivo runs. Kivo not running is no error.
void notifyKivoOfNames();

}  // namespace quillmere
