// The identity pass: personalities given to boards on their own, before any download. Requests
// bound to a download are left to the application pass.
#pragma once

#include "download/run.h"

namespace dl {

void RunIdentityPass(Run& run);

}  // namespace dl
