// The formatter interface at its published path; it lives with the reports.
#pragma once

#include "qor/harness/report/output_formatter.hpp"  // IWYU pragma: export
