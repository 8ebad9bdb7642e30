#!/usr/bin/env python3
"""Writes one test suite twice, in qor's forms and in doctest's, for comparing compile times.

Both copies have the same files, tests, checks, values and sections; only the spelling of the
test forms differs. Each copy is a CMake project with one executable, suite_program:

    OUT/qor/      CMakeLists.txt (find_package(qor)), suite_NN.cpp, suite_matchers.cpp
    OUT/doctest/  CMakeLists.txt (find_package(doctest)), main.cpp, suite_NN.cpp,
                  suite_matchers.cpp

suite_matchers.cpp checks with matchers and QOR_CHK_FALSE in qor's copy, and with the nearest
doctest forms (a comparison or a search written out) in doctest's, which has no matchers.

Every generated test passes, so a run of either program must exit with status 0.

Usage: generate.py OUT [--files 8] [--tests 40] [--typed-every 8]
"""

import argparse
import pathlib


class QorForms:
    """The test forms as qor spells them."""

    name = "qor"
    header = '#include "qor/harness/test.hpp"'

    def suite_begin(self, suite, defines):
        variable = f"suite{suite}"
        if defines:
            return [f'QOR_SUITE({variable}, "suite {suite}") {{}}']
        return [f"QOR_SUITE_EXTERN({variable});"]

    def suite_end(self, suite):
        return []

    def test(self, suite, name):
        return f'QOR_TEST(suite{suite}, "{name}") {{'

    def typed_test(self, suite, name, parameter, types):
        return f'QOR_TEST_TYPES(suite{suite}, "{name}", {parameter}, {", ".join(types)}) {{'

    def section(self, name):
        return f'QOR_SECTION("{name}") {{'

    def check(self, expression):
        return f"QOR_CHK({expression});"

    def require(self, expression):
        return f"QOR_REQUIRE({expression});"

    def near(self, actual, expected, tolerance):
        return f"QOR_CHK_NEAR({actual}, {expected}, {tolerance});"

    def raises(self, expression, exception):
        return f"QOR_CHK_RAISES({expression}, {exception});"

    def raises_with(self, expression, exception, message):
        return f'QOR_CHK_RAISES_WITH({expression}, {exception}, "{message}");'

    def no_raise(self, expression):
        return f"QOR_CHK_NO_RAISE({expression});"

    def info(self, text):
        return f'QOR_INFO("{text}");'

    def check_false(self, expression):
        return f"QOR_CHK_FALSE({expression});"

    def starts_with(self, value, prefix):
        return f'QOR_CHK_THAT({value}, StartsWith("{prefix}"));'

    def contains_text(self, value, needle):
        return f'QOR_CHK_THAT({value}, Contains("{needle}") && !EndsWith("{needle}"));'

    def elements_are(self, value, items):
        return f"QOR_CHK_THAT({value}, ElementsAre({', '.join(items)}));"

    def size_is(self, value, size):
        return f"QOR_CHK_THAT({value}, SizeIs({size}U) || IsEmpty());"

    def within_abs(self, value, target, margin):
        return f"QOR_CHK_THAT({value}, WithinAbs({target}, {margin}));"

    def capture(self, name):
        return f"QOR_CAPTURE({name});"


class DoctestForms:
    """The same forms as doctest spells them."""

    name = "doctest"
    header = "#include <doctest/doctest.h>"

    def suite_begin(self, suite, defines):
        return [f'TEST_SUITE_BEGIN("suite {suite}");']

    def suite_end(self, suite):
        return ["TEST_SUITE_END();"]

    def test(self, suite, name):
        return f'TEST_CASE("{name}") {{'

    def typed_test(self, suite, name, parameter, types):
        return f'TEST_CASE_TEMPLATE("{name}", {parameter}, {", ".join(types)}) {{'

    def section(self, name):
        return f'SUBCASE("{name}") {{'

    def check(self, expression):
        return f"CHECK({expression});"

    def require(self, expression):
        return f"REQUIRE({expression});"

    def near(self, actual, expected, tolerance):
        # Approx's epsilon is relative where qor's tolerance is absolute; the values below
        # differ by far less than either, so both hold.
        return f"CHECK({actual} == doctest::Approx({expected}).epsilon({tolerance}));"

    def raises(self, expression, exception):
        return f"CHECK_THROWS_AS({expression}, {exception});"

    def raises_with(self, expression, exception, message):
        return f'CHECK_THROWS_WITH_AS({expression}, "{message}", {exception});'

    def no_raise(self, expression):
        return f"CHECK_NOTHROW({expression});"

    def info(self, text):
        return f'INFO("{text}");'

    def check_false(self, expression):
        return f"CHECK_FALSE({expression});"

    def starts_with(self, value, prefix):
        return f'CHECK({value}.rfind("{prefix}", 0) == 0);'

    def contains_text(self, value, needle):
        return (f'CHECK(({value}.find("{needle}") != std::string::npos && '
                f'!{value}.ends_with("{needle}")));')

    def elements_are(self, value, items):
        return f"CHECK({value} == std::vector<int>{{{', '.join(items)}}});"

    def size_is(self, value, size):
        return f"CHECK(({value}.size() == {size}U || {value}.empty()));"

    def within_abs(self, value, target, margin):
        return f"CHECK({value} == doctest::Approx({target}).epsilon({margin}));"

    def capture(self, name):
        return f"CAPTURE({name});"


class Writer:
    """Collects indented lines; open() and close() follow the braces."""

    def __init__(self):
        self.lines = []
        self.depth = 0

    def line(self, text=""):
        self.lines.append("  " * self.depth + text if text else "")

    def open(self, text):
        self.line(text)
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.line("}")

    def text(self):
        return "\n".join(self.lines) + "\n"


def plain_test(out, forms, suite, file_index, test_index):
    """A test on ints, doubles, strings and vectors, with sections nested one level."""
    number = file_index * 1000 + test_index
    out.open(forms.test(suite, f"file {file_index} test {test_index}"))
    out.line(forms.info(f"file {file_index}, test {test_index}"))
    out.line(f"const int base = {number};")
    out.line("std::vector<int> values{base, base + 1, base + 2};")
    out.line('const std::string label = "item" + std::to_string(base);')
    out.line("const double ratio = base / 4.0;")
    out.line(forms.capture("base"))
    out.line(forms.require("values.size() == 3U"))
    out.line(forms.check("values.front() == base"))
    out.line(forms.check("values.back() - values.front() == 2"))
    out.line(forms.check(f'label == "item{number}"'))
    out.line(forms.check("ratio * 4.0 == static_cast<double>(base)"))
    out.line(forms.near("ratio + 1e-9", repr(number / 4.0), "1e-6"))
    # Before the sections, which change the vector.
    out.line(forms.raises(f"values.at({3 + test_index % 5})", "std::out_of_range"))
    out.line(forms.no_raise("values.at(1)"))
    message = f"bad {number}"
    out.line(forms.raises_with(f'failWith("{message}")', "std::runtime_error", message))
    out.open(forms.section("grow"))
    out.line("values.push_back(base + 3);")
    out.line(forms.check("values.size() == 4U"))
    out.open(forms.section("then pop"))
    out.line("values.pop_back();")
    out.line(forms.check("values.back() == base + 2"))
    out.close()
    out.open(forms.section("then clear"))
    out.line("values.clear();")
    out.line(forms.check("values.empty()"))
    out.close()
    out.close()
    out.open(forms.section("compare"))
    out.line(f"const std::vector<int> expected{{{number}, {number + 1}, {number + 2}}};")
    out.line(forms.check("values == expected"))
    out.line(forms.check(f"label.size() == {len(f'item{number}')}U"))
    out.close()
    out.close()
    out.line()


def typed_test(out, forms, suite, file_index, test_index):
    """One test per type, on a vector of values of that type."""
    out.open(
        forms.typed_test(
            suite, f"file {file_index} typed {test_index}", "T", ["int", "long", "std::string"]
        )
    )
    out.line(forms.info(f"file {file_index}, typed {test_index}"))
    out.line("const T value{};")
    out.line(f"std::vector<T> items({3 + test_index % 4}, value);")
    out.line("const std::size_t count = items.size();")
    out.line(forms.capture("count"))
    out.line(forms.require(f"items.size() == {3 + test_index % 4}U"))
    out.line(forms.check("items.front() == T{}"))
    out.line(forms.check("items.front() == items.back()"))
    out.line(forms.raises("items.at(10)", "std::out_of_range"))
    out.line(forms.no_raise("items.at(0)"))
    out.open(forms.section("copy"))
    out.line("const std::vector<T> copy = items;")
    out.line(forms.check("copy == items"))
    out.open(forms.section("append"))
    out.line("items.push_back(value);")
    out.line(forms.check(f"items.size() == {4 + test_index % 4}U"))
    out.close()
    out.close()
    out.open(forms.section("clear"))
    out.line("items.clear();")
    out.line(forms.check("items.empty()"))
    out.close()
    out.close()
    out.line()


def matchers_test(out, forms, suite, test_index):
    """A test of matchers on text, ranges and numbers, and negated checks."""
    number = 90000 + test_index
    out.open(forms.test(suite, f"matchers {test_index}"))
    out.line(f"const int base = {number};")
    out.line('const std::string label = "item" + std::to_string(base) + "-end";')
    out.line("const std::vector<int> values{base, base + 1, base + 2};")
    out.line("const double ratio = base / 4.0;")
    out.line(forms.starts_with("label", "item"))
    out.line(forms.contains_text("label", str(number)))
    out.line(forms.elements_are("values", [str(number), str(number + 1), str(number + 2)]))
    out.line(forms.size_is("values", 3))
    out.line(forms.within_abs("ratio + 1e-9", repr(number / 4.0), "1e-6"))
    out.line(forms.check_false("values.empty()"))
    out.line(forms.check_false(f"values.front() == {number + 1}"))
    out.open(forms.section("text"))
    out.line('const std::string upper = label + "!";')
    out.line(forms.starts_with("upper", "item"))
    out.line(forms.check_false("upper.empty()"))
    out.close()
    out.close()
    out.line()


def matchers_file(forms, tests):
    """The file of matchers: a suite of its own."""
    suite = "matchers"
    out = Writer()
    out.line(f"// Generated by bench/compile/generate.py: matchers, in {forms.name}'s forms.")
    out.line("#include <string>")
    out.line("#include <vector>")
    out.line()
    out.line(forms.header)
    out.line()
    for text in forms.suite_begin(suite, True):
        out.line(text)
    out.line()
    for test_index in range(tests):
        matchers_test(out, forms, suite, test_index)
    for text in forms.suite_end(suite):
        out.line(text)
    return out.text()


def source_file(forms, file_index, tests, typed_every, files):
    """One source file: its part of a suite (suites span two files each), then its tests."""
    suite = file_index // 2
    defines = file_index % 2 == 0
    out = Writer()
    out.line(f"// Generated by bench/compile/generate.py: file {file_index} of {files}, "
             f"in {forms.name}'s forms.")
    out.line("#include <cstddef>")
    out.line("#include <stdexcept>")
    out.line("#include <string>")
    out.line("#include <vector>")
    out.line()
    out.line(forms.header)
    out.line()
    out.line("namespace {")
    out.line("[[noreturn]] void failWith(const char* message) {")
    out.line("  throw std::runtime_error(message);")
    out.line("}")
    out.line("}  // namespace")
    out.line()
    for text in forms.suite_begin(suite, defines):
        out.line(text)
    out.line()
    # Typed tests only in every other file, as real suites use them here and there.
    with_typed = typed_every > 0 and file_index % 2 == 0
    for test_index in range(tests):
        if with_typed and test_index % typed_every == typed_every - 1:
            typed_test(out, forms, suite, file_index, test_index)
        else:
            plain_test(out, forms, suite, file_index, test_index)
    for text in forms.suite_end(suite):
        out.line(text)
    return out.text()


CMAKE_HEAD = """\
# Generated by bench/compile/generate.py.
cmake_minimum_required(VERSION 3.25)
project(compile_bench_{name} LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
"""


def cmake_lists(forms, sources):
    listed = "\n  ".join(sources)
    text = CMAKE_HEAD.format(name=forms.name)
    if forms.name == "qor":
        text += "find_package(qor CONFIG REQUIRED)\n"
        text += f"add_executable(suite_program\n  {listed})\n"
        text += "target_link_libraries(suite_program PRIVATE qor::harness_main)\n"
    else:
        text += "find_package(doctest CONFIG REQUIRED)\n"
        text += f"add_executable(suite_program\n  main.cpp\n  {listed})\n"
        text += "target_link_libraries(suite_program PRIVATE doctest::doctest)\n"
    return text


DOCTEST_MAIN = """\
// Generated by bench/compile/generate.py: doctest's runner and main, in a file of their own.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
"""


def write_suite(folder, forms, files, tests, typed_every):
    folder.mkdir(parents=True, exist_ok=True)
    sources = []
    for file_index in range(files):
        source = f"suite_{file_index:02d}.cpp"
        text = source_file(forms, file_index, tests, typed_every, files)
        (folder / source).write_text(text)
        sources.append(source)
    (folder / "suite_matchers.cpp").write_text(matchers_file(forms, tests))
    sources.append("suite_matchers.cpp")
    if forms.name == "doctest":
        (folder / "main.cpp").write_text(DOCTEST_MAIN)
    (folder / "CMakeLists.txt").write_text(cmake_lists(forms, sources))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path, help="folder for the qor/ and doctest/ suites")
    parser.add_argument("--files", type=int, default=8, help="source files per suite")
    parser.add_argument("--tests", type=int, default=40, help="tests per source file")
    parser.add_argument("--typed-every", type=int, default=8,
                        help="every Nth test of every other file is typed (0: none)")
    arguments = parser.parse_args()
    if arguments.files < 1 or arguments.tests < 1 or arguments.typed_every < 0:
        parser.error("--files and --tests must be at least 1, --typed-every at least 0")
    for forms in (QorForms(), DoctestForms()):
        write_suite(arguments.out / forms.name, forms, arguments.files, arguments.tests,
                    arguments.typed_every)


if __name__ == "__main__":
    main()
