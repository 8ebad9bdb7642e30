// The one header a test source includes: suites and tests (QOR_SUITE, QOR_SUITE_EXTERN,
// QOR_TEST, QOR_TEST_F, QOR_TEST_TYPES, QOR_SKIPPED_TEST), sections, tables and skips
// (QOR_SECTION, QOR_TABLE, QOR_SKIP), the checks (QOR_CHK, QOR_REQUIRE, QOR_CHK_FALSE,
// QOR_CHK_NEAR, QOR_CHK_THAT with the matchers of qor::match, the checks on exceptions and the
// death checks QOR_CHK_DIES and QOR_CHK_EXITS),
// context for failures (QOR_INFO, QOR_CAPTURE), QOR_AT for frames, and the entries of a program
// that writes its own main.
#pragma once

#include "qor/harness/check/check.hpp"
#include "qor/harness/check/check_false.hpp"
#include "qor/harness/check/check_that.hpp"
#include "qor/harness/check/context.hpp"
#include "qor/harness/check/death.hpp"
#include "qor/harness/check/raises.hpp"
#include "qor/harness/matchers.hpp"
#include "qor/harness/run/run_suites.hpp"
#include "qor/harness/run/sections.hpp"
#include "qor/harness/run/suite.hpp"
#include "qor/harness/run/test_forms.hpp"
#include "qor/harness/run/test_program.hpp"
