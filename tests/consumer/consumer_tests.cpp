// The consumer's test program: suites of its own under the qor harness, run by the main of
// qor::harness_main, and a number formatted by qor::text, so that every qor library is used.
// The suite named with "::" holds a test named with "*", characters that a filter reads as its
// own syntax: CTest runs that test by its exact selector, and fails if it selects nothing.
#include "greeting.hpp"
#include "qor/harness/test.hpp"
#include "qor/text/formatfloat.hpp"

QOR_SUITE(greetings, "greetings") {}
QOR_TEST(greetings, "greeting has five letters") {
  const int length = greetingLength();
  QOR_CHK(length == 5);
}
QOR_TEST(greetings, "float text is shortest") { QOR_CHK(qor::text::toString(0.1) == "0.1"); }

QOR_SUITE(names, "consumer::names") {}
QOR_TEST(names, "a * is part of the name") { QOR_CHK(greeting() == "hello"); }
