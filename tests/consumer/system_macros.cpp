// The consumer's file that includes qor's headers after common macros that system headers define
// (X11's None, Bool, Status, Success, Always, Never; curses' OK and ERR, and term.h's lines; and
// names as plain as Equal, Less, Exception, FAILED), as a file of a real program may: every public
// header must still compile, and the macros must be as they were after it.
#define OK 0
#define ERR (-1)
#define Always 2
#define Never 0
#define None 0L
#define Bool int
#define Status int
#define Success 0
#define Equal 0
#define Less (-1)
#define Greater 1
#define NotEqual 2
#define Comparison int
#define Exception int
#define FAILED 1
#define SKIPPED 2
// As term.h has it: a capability of the current terminal.
#define lines currentTerminal->numbers[2]
struct Terminal {
  int numbers[3];
};
static const Terminal terminal = {{80, 0, 24}};
static const Terminal* const currentTerminal = &terminal;

#include "qor/harness/initialization.hpp"
#include "qor/harness/output_formatter.hpp"
#include "qor/harness/test.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/defects.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/loop_guards.hpp"
#include "qor/runtime/program.hpp"
#include "qor/runtime/signals.hpp"
#include "qor/runtime/trace_text.hpp"
#include "qor/text/digitsutils.hpp"
#include "qor/text/dragonbox.hpp"
#include "qor/text/formatfloat.hpp"
#include "qor/text/utf8.hpp"

// The macros are as the file defined them.
static_assert(OK == 0 && ERR == -1 && Always == 2 && Never == 0 && None == 0L && Success == 0);
static_assert(Equal == 0 && Less == -1 && Greater == 1 && NotEqual == 2);
static_assert(FAILED == 1 && SKIPPED == 2);
static_assert(sizeof(Bool) == sizeof(Status) && sizeof(Comparison) == sizeof(Exception));

QOR_SUITE(macros, "system macros") {}
QOR_TEST(macros, "checks compile after them") {
  const int count = 2;
  QOR_CHK(count == 2);
  QOR_CHK(lines == 24);
  QOR_CHK_NEAR(count, 2.0, 0.5);
  QOR_CHK_RAISES(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("bad"), "ValueError"),
                 qor::runtime::RecoverableError);
  QOR_SECTION("a section") { QOR_REQUIRE(count > 1); }
}
