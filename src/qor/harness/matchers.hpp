// The matchers of QOR_CHK_THAT (namespace qor::match) at their published path; they live with the
// checks.
#pragma once

#include "qor/harness/check/matchers.hpp"  // IWYU pragma: export
