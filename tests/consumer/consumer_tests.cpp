// The consumer's test program: one suite of its own under the qor harness, and a number
// formatted by qor::text, so that every qor library is linked and used.
#include "greeting.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/text/formatfloat.hpp"

QOR_SUITE(greetings, "greetings") {}
QOR_TEST(greetings, "greeting has five letters") {
  const int length = greetingLength();
  QOR_CHK(length == 5);
}
QOR_TEST(greetings, "float text is shortest") {
  const double tenth = qor::text::toString(0.1) == "0.1" ? 1.0 : 0.0;
  QOR_CHK(tenth == 1.0);
}

static void consumerModule() {
  QOR_MODULE_FRAME("consumer_tests");
  QOR_AT(qor::harness::runSuite(greetings));
}

int main(int argc, char** argv) { return qor::harness::runTestProgram(argc, argv, consumerModule); }
