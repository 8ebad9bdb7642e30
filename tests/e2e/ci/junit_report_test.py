#!/usr/bin/env python3
"""The JUnit XML report, read with a real XML parser (xml.etree) and held against the console
report of the same run: counts, names, failure and error texts, types and messages; and the
report written through standard output, redirected to a file."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None
SUITE_HEADER = "\n[Suite] radar_lock\n"
STATUS_LINE = re.compile(r"^  \[(OK|FAILED|SKIPPED)\] (.*)$")


def run(program, name, extra_env=None):
    """Runs program with a JUnit path; returns (console stdout, parsed root, exit status)."""
    os.makedirs(ARGS.scratch, exist_ok=True)
    path = os.path.join(ARGS.scratch, name + ".xml")
    if os.path.exists(path):
        os.remove(path)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
    env.update(extra_env or {})
    env["QORTEST_JUNIT_XML"] = path
    done = subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with open(path, "rb") as report:
        raw = report.read()
    return done.stdout.decode("utf-8"), ElementTree.fromstring(raw), done.returncode, raw


def console_tests(out):
    """[(status, name, failure lines before the status line)] from a PRINT_ALL console report."""
    assert out.startswith(SUITE_HEADER), out
    tests, pending = [], []
    for line in out[len(SUITE_HEADER):].splitlines():
        match = STATUS_LINE.match(line)
        if match:
            tests.append((match.group(1), match.group(2), pending))
            pending = []
        else:
            pending.append(line[4:] if line.startswith("    ") else line)
    return tests


class JunitReport(unittest.TestCase):
    def check_against_console(self, program, name, console_type=None):
        """console_type: the type the console names in brackets when it differs from the
        report's, as for a foreign exception."""
        out, root, status, raw = run(program, name)
        self.assertTrue(raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'))
        tests = console_tests(out)
        failed = [t for t in tests if t[0] == "FAILED"]
        self.assertEqual(status, 1 if failed else 0)

        self.assertEqual(root.tag, "testsuites")
        suites = root.findall("testsuite")
        self.assertEqual(len(suites), 1)
        suite = suites[0]
        cases = suite.findall("testcase")
        self.assertEqual([c.get("name") for c in cases], [t[1] for t in tests])
        errors = [c for c in cases if c.find("error") is not None]
        failures = [c for c in cases if c.find("failure") is not None]
        for element in (root, suite):
            self.assertEqual(int(element.get("tests")), len(tests))
            self.assertEqual(int(element.get("failures")), len(failures))
            self.assertEqual(int(element.get("errors")), len(errors))
            self.assertEqual(int(element.get("skipped")), 0)
            self.assertGreaterEqual(float(element.get("time")), 0.0)
        self.assertEqual(len(failures) + len(errors), len(failed))
        self.assertEqual(suite.get("name"), "radar_lock")
        self.assertRegex(suite.get("timestamp"), r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
        self.assertTrue(suite.get("hostname"))

        for case, (console_status, _, lines) in zip(cases, tests):
            self.assertEqual(case.get("classname"), "radar_lock")
            self.assertRegex(case.get("time"), r"^\d+\.\d{6}$")
            problems = list(case)
            if console_status == "OK":
                self.assertEqual(problems, [])
                continue
            self.assertEqual(len(problems), 1)
            problem = problems[0]
            # The element's text is the console's failure lines, without their indentation and
            # the empty line that the console prints after a traceback.
            self.assertEqual(problem.text.splitlines(), [l for l in lines if l])
            if problem.tag == "failure":
                self.assertEqual(problem.get("message"), lines[0])
            else:
                exception_line = next(l for l in lines if l.startswith("Unhandled exception: "))
                self.assertEqual(exception_line, "Unhandled exception: %s [%s]" % (
                    problem.get("message"), console_type or problem.get("type")))
        return root, raw

    def test_all_pass(self):
        root, _ = self.check_against_console(ARGS.real, "all_pass")
        self.assertEqual(root.get("tests"), "14")
        self.assertEqual(root.get("failures"), "0")

    def test_failed_checks_keep_their_operators(self):
        root, raw = self.check_against_console(ARGS.wrong_value, "wrong_value")
        messages = [f.get("message") for f in root.iter("failure")]
        self.assertTrue(any(m.endswith(" < 1e-9") for m in messages), messages)
        self.assertIn(b" &lt; 1e-9", raw)

    def test_unhandled_exception_is_an_error_with_its_traceback(self):
        root, _ = self.check_against_console(ARGS.value_error, "value_error")
        errors = list(root.iter("error"))
        self.assertTrue(errors)
        for error in errors:
            self.assertEqual(error.get("type"), "ValueError")
            self.assertIn("doRadar", error.text)

    def test_foreign_exception_keeps_its_dynamic_type(self):
        root, _ = self.check_against_console(ARGS.foreign_exception, "foreign_exception",
                                             console_type="<foreign exception>")
        self.assertTrue(all(e.get("type") == "std::runtime_error" for e in root.iter("error")))

    def test_repeat_adds_each_run(self):
        _, root, status, _ = run(ARGS.real, "repeat", {"QORTEST_REPEAT": "2"})
        self.assertEqual(status, 0)
        self.assertEqual(len(root.findall("testsuite")), 2)
        self.assertEqual(root.get("tests"), "28")

    def test_abort_on_error_writes_what_ran(self):
        out, root, status, _ = run(ARGS.wrong_value, "abort", {"QORTEST_ABORT_ON_ERROR": ""})
        self.assertEqual(status, 1)
        cases = root.findall("testsuite/testcase")
        self.assertEqual(len(cases), 1)
        self.assertIsNotNone(cases[0].find("failure"))
        self.assertEqual(root.get("failures"), "1")

    def test_report_on_standard_output_redirected_to_a_file(self):
        """QORTEST_REPORT_JUNIT=/dev/stdout ./t > results.xml: the file holds the whole report of
        the run, alone, and no other file appears beside it."""
        folder = os.path.join(ARGS.scratch, "stdout")
        os.makedirs(folder)
        path = os.path.join(folder, "results.xml")
        for spelling in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
            env["QORTEST_REPORT_JUNIT"] = spelling
            with open(path, "wb") as results:
                done = subprocess.run([ARGS.real], env=env, stdout=results,
                                      stderr=subprocess.PIPE)
            self.assertEqual((done.stderr, done.returncode), (b"", 0), spelling)
            with open(path, "rb") as results:
                root = ElementTree.fromstring(results.read())
            counts = [root.get(name) for name in ("tests", "failures", "errors", "skipped")]
            self.assertEqual(counts, ["14", "0", "0", "0"], spelling)
            self.assertEqual(os.listdir(folder), ["results.xml"], spelling)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--real", "--wrong-value", "--value-error", "--foreign-exception", "--scratch"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
