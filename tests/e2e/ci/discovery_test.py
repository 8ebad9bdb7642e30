#!/usr/bin/env python3
"""qor_discover_tests: test_radar_lock's tests as this build registered them (one CTest test
each, run by its exact selector); a small qor program, built against an install of this build,
with hard names ('::' in a suite's name, '*', ';', brackets, quotes, the same name in two
suites), run through its own ctest; and the listing script on stand-in programs whose listings
it must refuse."""
import argparse
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree
from urllib.parse import quote

ARGS = None
EM_DASH_TEST = "wrapping 350 to 10 \u2014 turns right 20 + overshoot"
STATUS_LINE = re.compile(r"^  \[(OK|FAILED|SKIPPED)\] (.*)$")

# The small program's tests, as (suite, test); they all pass. Some full names, as filters,
# would select other tests too: "stars::a*" selects "ab", "one::same" the test of that name in
# the suite "x".
NAMES = [
    ("A", "b"),
    ("A::b", "c"),
    ("stars", "a*"),
    ("stars", "ab"),
    ("marks", "x; [y] \"q\" $HOME \\ ]=] \u2014 z"),
    ("one", "same"),
    ("two", "same"),
    ("x", "one::same"),
    ("gone", "left out of the second build"),
]
GONE = NAMES[-1]
# Tests that skip, each with the body it has: registered as skipped, or skipping as it runs.
SKIPPED = {
    ("skips", "registered"): None,
    ("skips", "at run time"): "QOR_SKIP(\"not here\");",
}
PREFIX = "names."

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(discovery_names LANGUAGES CXX)
# Found inside a function, qor's own variables are gone where qor_discover_tests is called, as
# for a project that adds qor with add_subdirectory.
function(find_qor)
  find_package(qor CONFIG REQUIRED)
endfunction()
find_qor()
enable_testing()
add_executable(names names.cpp)
target_link_libraries(names PRIVATE qor::harness_main)
add_executable(names_without_gone names.cpp)
target_compile_definitions(names_without_gone PRIVATE WITHOUT_GONE)
target_link_libraries(names_without_gone PRIVATE qor::harness_main)
qor_discover_tests(names TEST_PREFIX %s LABELS names more
  PROPERTIES TIMEOUT 30 ENVIRONMENT "QORTEST_SUMMARY=1;NAMES_UNUSED=a b")
""" % PREFIX


def selector(suite, test):
    """The exact selector, written here from its definition: each name percent-encoded."""
    return quote(suite, safe="") + "::" + quote(test, safe="")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("QORTEST_") and not k.startswith("TEST_")
           and k != "XML_OUTPUT_FILE"}
    env.update(extra)
    return env


def c_string(text):
    """text as a C++ string literal; bytes beyond ASCII as octal escapes."""
    out = ""
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in "\"\\":
            out += "\\" + char
        elif 0x20 <= byte < 0x7F:
            out += char
        else:
            out += "\\%03o" % byte
    return '"' + out + '"'


def program_source():
    suites = list(dict.fromkeys(suite for suite, _ in NAMES))
    lines = ["#include \"qor/harness/test.hpp\""]
    lines += ["QOR_SUITE(s%d, %s) {}" % (i, c_string(s)) for i, s in enumerate(suites)]
    for suite, test in NAMES:
        body = "QOR_TEST(s%d, %s) { QOR_CHK(1 + 1 == 2); }" % (suites.index(suite), c_string(test))
        lines += ["#ifndef WITHOUT_GONE", body, "#endif"] if (suite, test) == GONE else [body]
    lines.append("QOR_SUITE(skips, \"skips\") {}")
    for (_, test), body in SKIPPED.items():
        if body is None:
            lines.append("QOR_SKIPPED_TEST(skips, %s, \"not built for here\") {}" % c_string(test))
        else:
            lines.append("QOR_TEST(skips, %s) { %s }" % (c_string(test), body))
    return "\n".join(lines) + "\n"


def run(command, env=None):
    """Runs command without this run's QORTEST_ settings; returns (status, stdout and stderr)."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=env or clean_env())
    return done.returncode, done.stdout.decode("utf-8", "replace")


def registered(build_dir, *selection):
    """The tests that ctest would run, each as (name, command, {property: value})."""
    status, out = run([ARGS.ctest, "--test-dir", build_dir, "--show-only=json-v1", *selection])
    assert status == 0, out
    return [(t["name"], t["command"], {p["name"]: p["value"] for p in t["properties"]})
            for t in json.loads(out)["tests"]]


def ctest_run(build_dir, report, *selection):
    """Runs ctest; returns {test name: (status, output)} from its JUnit report, the status "run"
    for a pass."""
    run([ARGS.ctest, "--test-dir", build_dir, "--output-junit", report, *selection])
    cases = ElementTree.parse(report).getroot().iter("testcase")
    return {c.get("name"): (c.get("status"), c.findtext("system-out") or "") for c in cases}


def ran(output):
    """[(suite, status, test)] for each status line of a console report."""
    found, suite = [], None
    for line in output.splitlines():
        if line.startswith("[Suite] "):
            suite = line[len("[Suite] "):]
        match = STATUS_LINE.match(line)
        if match:
            found.append((suite, match.group(1), match.group(2)))
    return found


def cache_value(name):
    with open(os.path.join(ARGS.build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":", 1)[0] == name:
                return value
    return ""


class RadarLockInThisBuild(unittest.TestCase):
    def test_each_test_is_registered_by_its_exact_selector(self):
        tests = registered(ARGS.build_dir, "-L", "^radar_lock$")
        self.assertEqual(len(tests), 14)
        program = tests[0][1][0]
        status, listing = run([program], env=clean_env(QORTEST_LIST="1"))
        self.assertEqual(status, 0, listing)
        self.assertEqual([name for name, _, _ in tests], listing.splitlines())
        for name, command, properties in tests:
            self.assertEqual(command, [program], name)
            self.assertEqual(properties["ENVIRONMENT"],
                             ["QORTEST_EXACT=" + selector(*name.split("::", 1)),
                              "QORTEST_FAIL_IF_NO_TEST_SELECTED=1",
                              "QORTEST_SKIPPED_STATUS=77"])
            self.assertEqual(properties["SKIP_RETURN_CODE"], 77)
            self.assertEqual(properties["LABELS"], ["radar_lock"])
            self.assertEqual(properties["TIMEOUT"], 60)

    def test_a_registered_test_runs_its_test_alone(self):
        [(_, command, properties)] = registered(ARGS.build_dir, "-L", "^radar_lock$",
                                                  "-R", re.escape(EM_DASH_TEST))
        env = clean_env(**dict(entry.split("=", 1) for entry in properties["ENVIRONMENT"]))
        status, out = run(command, env)
        self.assertEqual(status, 0, out)
        self.assertEqual(ran(out), [("radar_lock", "OK", EM_DASH_TEST)])


class ProgramWithHardNames(unittest.TestCase):
    """The program is built once; its ctest run once, before a case swaps the program."""

    @classmethod
    def setUpClass(cls):
        root = os.path.join(ARGS.scratch, "names")
        prefix, source, cls.build = (os.path.join(root, d) for d in ("prefix", "src", "build"))
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as out:
            out.write(PROJECT)
        with open(os.path.join(source, "names.cpp"), "w", encoding="utf-8") as out:
            out.write(program_source())
        steps = [
            [ARGS.cmake, "--install", ARGS.build_dir, "--prefix", prefix],
            [ARGS.cmake, "-S", source, "-B", cls.build, "-G", cache_value("CMAKE_GENERATOR"),
             "-DCMAKE_PREFIX_PATH=" + prefix] +
            ["-D%s=%s" % (v, cache_value(v)) for v in (
                "CMAKE_MAKE_PROGRAM", "CMAKE_CXX_COMPILER", "CMAKE_CXX_FLAGS",
                "CMAKE_EXE_LINKER_FLAGS", "CMAKE_BUILD_TYPE")],
            [ARGS.cmake, "--build", cls.build, "-j2"],
        ]
        for step in steps:
            status, out = run(step)
            if status != 0:
                raise AssertionError("%s failed:\n%s" % (" ".join(step), out))
        cls.results = ctest_run(cls.build, os.path.join(root, "all.xml"))

    def test_each_test_runs_only_its_own_test(self):
        self.assertEqual(len(self.results), len(NAMES) + len(SKIPPED))
        for suite, test in NAMES:
            status, output = self.results[PREFIX + suite + "::" + test]
            self.assertEqual(status, "run", output)
            self.assertEqual(ran(output), [(suite, "OK", test)], output)
            # The program saw the environment given in PROPERTIES too.
            self.assertIn("\n1 passed, 0 failed\n", output)

    def test_a_skipped_test_is_reported_skipped_by_ctest(self):
        for suite, test in SKIPPED:
            status, output = self.results[PREFIX + suite + "::" + test]
            self.assertEqual(status, "notrun", output)
            self.assertEqual(ran(output), [(suite, "SKIPPED", test)], output)

    def test_user_properties_are_kept_beside_the_selector(self):
        tests = registered(self.build)
        self.assertEqual(len(tests), len(NAMES) + len(SKIPPED))
        for name, _, properties in tests:
            suite, test = next(n for n in [*NAMES, *SKIPPED]
                               if PREFIX + n[0] + "::" + n[1] == name)
            self.assertEqual(properties["ENVIRONMENT"],
                             ["QORTEST_SUMMARY=1", "NAMES_UNUSED=a b",
                              "QORTEST_EXACT=" + selector(suite, test),
                              "QORTEST_FAIL_IF_NO_TEST_SELECTED=1",
                              "QORTEST_SKIPPED_STATUS=77"])
            self.assertEqual(sorted(properties["LABELS"]), ["more", "names"])
            self.assertEqual(properties["TIMEOUT"], 30)

    def test_a_test_gone_from_the_program_fails(self):
        # The registration stays as it was; the program no longer has the test.
        shutil.copy2(os.path.join(self.build, "names_without_gone"),
                     os.path.join(self.build, "names"))
        gone = PREFIX + "::".join(GONE)
        results = ctest_run(self.build, os.path.join(self.build, "gone.xml"),
                            "-R", "^" + re.escape(gone) + "$")
        self.assertEqual(list(results), [gone])
        status, output = results[gone]
        self.assertEqual(status, "fail", output)
        self.assertEqual(ran(output), [])
        self.assertIn("no test selected", output)


class ListingsRefused(unittest.TestCase):
    def test_listings_that_cannot_be_registered_exactly_fail(self):
        os.makedirs(ARGS.scratch, exist_ok=True)
        program = os.path.join(ARGS.scratch, "lister.sh")
        tests_file = os.path.join(ARGS.scratch, "tests.cmake")
        cases = [  # (what the stand-in prints, its status, the complaint)
            (["A::b%3A%3Ac A::b::c", "A%3A%3Ab::c A::b::c"], 0, "are both named \"A::b::c\""),
            (["radar_lock::lock from 0 degrees"], 0, "knows QORTEST_LIST=exact"),
            (["s::a%2a s::a*"], 0, "knows QORTEST_LIST=exact"),
            (["s::t s::t"], 3, "listing the tests of"),
        ]
        for lines, status, complaint in cases:
            with self.subTest(lines=lines):
                with open(program, "w", encoding="utf-8") as script:
                    script.write("#!/bin/sh\ncat <<'EOF'\n%s\nEOF\nexit %d\n"
                                 % ("\n".join(lines), status))
                os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
                # A list from an earlier build must not survive a refused one.
                with open(tests_file, "w", encoding="utf-8") as old:
                    old.write("add_test(old old)\n")
                result, out = run(
                    [ARGS.cmake, "-DQOR_PROGRAM=" + program, "-DQOR_TESTS_FILE=" + tests_file,
                     "-DQOR_TEST_PREFIX=", "-DQOR_TEST_PROPERTIES=", "-DQOR_TEST_ENVIRONMENT=",
                     "-DQOR_DISCOVERY_TIMEOUT=30", "-P", ARGS.script])
                self.assertNotEqual(result, 0, out)
                self.assertIn(complaint, " ".join(out.split()))
                self.assertFalse(os.path.exists(tests_file))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--ctest", "--cmake", "--build-dir", "--script", "--scratch"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
