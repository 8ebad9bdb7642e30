// Formatter registration and test selection at their published path; they live with the run.
#pragma once

#include "qor/harness/run/initialization.hpp"  // IWYU pragma: export
