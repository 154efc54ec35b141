// The Publish button: asks the site's plugin to serve alias@host for the bound wallet, then
// proves over the paymail protocol that it does before reporting success.
#pragma once

#include <string>

#include "site/job_inputs.h"

namespace quillmere {

// Runs on a worker thread; returns the one line for the status line (UTF-8).
std::string publishNameJob(const JobInputs& inputs);

}  // namespace quillmere
