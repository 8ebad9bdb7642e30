// The failed check's record lives with the other event records, in the report layer.
#pragma once

#include "qor/harness/report/check_failure.hpp"
