// What a site job works on: a copy of the settings and the typed name, taken on the window
// thread when the job starts, so that nothing the job reads changes under it.
#pragma once

#include <string>

#include "platform/secret_memory.h"
#include "site/site_request.h"

namespace quillmere {

struct JobInputs {
  std::string alias;  // the name field's text, trimmed and lower-cased
  std::string site;
  std::string user;
  SecretString pass;
  // The site's time limits; tests shorten them.
  SiteTimeouts timeouts;

  // A short password sits inside the object, which may live in a block of its own (a worker
  // thread's state): it is wiped with the object.
  ~JobInputs() { wipeSecret(pass); }
};

// Tells Kivo that the names of this PC changed: the registered message
// "Orbisdale.PaynameAccepted" to Kivo's window, when Kivo runs. Kivo not running is no error.
void notifyKivoOfNames();

}  // namespace quillmere
