// The Remove button: asks the site's plugin to stop serving alias@host and forgets the name
// on this PC. Needs the site login only, no wallet.
#pragma once

#include <string>

#include "site/job_inputs.h"

namespace quillmere {

// Runs on a worker thread; returns the one line for the status line (UTF-8).
std::string removeNameJob(const JobInputs& inputs);

}  // namespace quillmere
