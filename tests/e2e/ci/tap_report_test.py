#!/usr/bin/env python3
"""The TAP report, read with a real TAP parser (Perl's TAP::Parser) over passing, failing,
skipped, aborted and crashed runs and a failure outside any test, and held against the console
report of the same run; the line and status of a TAP report that cannot be written; both report
files of one run, each asked for by its QORTEST_REPORT_ name, and the refusal of one file for
both; a report written through a descriptor (standard output redirected to a file or a pipe,
where it takes the console's place); and a run refused or ended at its start, which leaves no
older passing report behind."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None
STATUS_LINE = re.compile(r"^  \[(OK|FAILED|SKIPPED)\] (.*)$")
SUITE_LINE = re.compile(r"^\[Suite\] (.*)$")

# Reads TAP on standard input; prints what the parser made of it, one record a line, fields
# separated by tabs (names hold no tab).
PARSER = r"""
use strict;
use warnings;
use TAP::Parser;
local $/;
my $tap = <STDIN>;
my $parser = TAP::Parser->new({ tap => $tap });
my $last_not_ok = 0;
while (my $result = $parser->next) {
    if ($result->is_test) {
        print join("\t", "test", ($result->is_ok ? 1 : 0), $result->number, $result->description,
                   ($result->directive // ""), ($result->explanation // "")), "\n";
        $last_not_ok = !$result->is_actual_ok;
    } elsif ($result->is_yaml) {
        my $data = $result->data;
        die "YAML block not after a failed test\n" unless $last_not_ok;
        print join("\t", "yaml", $data->{message}, $data->{severity},
                   map { "line=$_" } @{ $data->{lines} || [] }), "\n";
    } elsif ($result->is_bailout) {
        print join("\t", "bailout", $result->explanation), "\n";
    }
}
print "version\t", $parser->version, "\n";
print "planned\t", ($parser->tests_planned // -1), "\n";
print "run\t", $parser->tests_run, "\n";
print "failed\t", scalar($parser->failed), "\n";
print "skipped\t", scalar($parser->skipped), "\n";
print "parse_errors\t", join(" | ", $parser->parse_errors), "\n";
print "has_problems\t", ($parser->has_problems ? 1 : 0), "\n";
"""


class Parsed:
    """What TAP::Parser read: tests, YAML blocks, the bail out and the totals; and whether
    prove (TAP::Harness) passes the report."""

    def __init__(self, raw, path):
        done = subprocess.run(["perl", "-e", PARSER], input=raw, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=True)
        self.tests, self.yaml, self.bailout, self.totals = [], {}, None, {}
        for line in done.stdout.decode("utf-8").splitlines():
            fields = line.split("\t")
            if fields[0] == "test":
                self.tests.append((fields[1] == "1", int(fields[2]), fields[3], fields[4],
                                   fields[5]))
            elif fields[0] == "yaml":
                lines = [f[len("line="):] for f in fields[3:]]
                self.yaml[self.tests[-1][1]] = (fields[1], fields[2], lines)
            elif fields[0] == "bailout":
                self.bailout = fields[1]
            else:
                self.totals[fields[0]] = fields[1]
        proved = subprocess.run(["prove", "--exec", "cat", path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.prove_passes = proved.returncode == 0

    def failed(self):
        """How a TAP consumer sees the run: a problem (a failed test, a plan not kept) or a bail
        out fails it, and prove agrees."""
        failed = self.totals["has_problems"] == "1" or self.bailout is not None
        assert failed != self.prove_passes, (failed, self.prove_passes)
        return failed


def scratch(name):
    os.makedirs(ARGS.scratch, exist_ok=True)
    path = os.path.join(ARGS.scratch, name)
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)
    return path


def run(program, name, arguments=(), extra_env=None):
    """Runs program with a TAP path; returns (console stdout, stderr, status, parsed, raw)."""
    path = scratch(name + ".tap")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("QORTEST_") and not k.startswith("FIXTURE_")}
    env.update(extra_env or {})
    env["QORTEST_REPORT_TAP"] = path
    done = subprocess.run([program, *arguments], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    with open(path, "rb") as report:
        raw = report.read()
    return (done.stdout.decode("utf-8"), done.stderr.decode("utf-8"), done.returncode,
            Parsed(raw, path), raw)


def clean_env(extra_env=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("QORTEST_") and not k.startswith("FIXTURE_")}
    env.update(extra_env or {})
    return env


# The names by which a program's standard output is its descriptor 1.
STDOUT_SPELLINGS = ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/proc/thread-self/fd/1"]


def console_tests(out):
    """[(status, "suite::test", failure lines before the status line)] from a PRINT_ALL report;
    each run's closing summary, which names the failed tests again, is left out."""
    tests, pending, suite, in_summary = [], [], None, False
    for line in out.splitlines():
        in_summary = line.startswith("[Summary] ") or (in_summary and line.startswith("  "))
        if in_summary:
            continue
        header = SUITE_LINE.match(line)
        status = STATUS_LINE.match(line)
        if header:
            suite = header.group(1)
        elif status:
            tests.append((status.group(1), suite + "::" + status.group(2), pending))
            pending = []
        elif line:
            pending.append(line[4:] if line.startswith("    ") else line)
    return tests


class TapReport(unittest.TestCase):
    def check_against_console(self, program, name, arguments=(), extra_env=None):
        """A run that ends normally: the report holds every test the console shows, in order."""
        out, _, status, parsed, raw = run(program, name, arguments, extra_env)
        self.assertTrue(raw.startswith(b"TAP version 13\n1.."), raw)
        tests = console_tests(out)
        self.assertTrue(tests)
        failed = [t for t in tests if t[0] == "FAILED"]
        self.assertEqual(status, 1 if failed else 0)
        self.assertEqual(parsed.totals["version"], "13")
        self.assertEqual(parsed.totals["parse_errors"], "")
        self.assertEqual(int(parsed.totals["planned"]), len(tests))
        self.assertEqual(int(parsed.totals["run"]), len(tests))
        self.assertIsNone(parsed.bailout)
        self.assertEqual(parsed.failed(), bool(failed))
        self.assertEqual(int(parsed.totals["failed"]), len(failed))
        self.assertEqual(int(parsed.totals["skipped"]),
                         len([t for t in tests if t[0] == "SKIPPED"]))
        for number, (test, (console_status, full_name, lines)) in enumerate(
                zip(parsed.tests, tests), start=1):
            ok, parsed_number, description, directive, _ = test
            self.assertEqual(parsed_number, number)
            self.assertEqual(description, "- " + full_name)
            self.assertEqual(ok, console_status != "FAILED")
            self.assertEqual(directive, "SKIP" if console_status == "SKIPPED" else "")
            if console_status == "FAILED":
                message, severity, yaml_lines = parsed.yaml[number]
                self.assertEqual(yaml_lines, lines)
                self.assertEqual(message, lines[0])
                self.assertIn(severity, ("fail", "error"))
            else:
                self.assertNotIn(number, parsed.yaml)
        return parsed

    def test_passing_run(self):
        parsed = self.check_against_console(ARGS.real, "passing")
        self.assertEqual(int(parsed.totals["run"]), 14)

    def test_failing_run(self):
        parsed = self.check_against_console(ARGS.wrong_value, "failing")
        self.assertTrue(parsed.yaml)
        self.assertEqual({severity for _, severity, _ in parsed.yaml.values()}, {"fail"})

    def test_raising_run(self):
        parsed = self.check_against_console(ARGS.fixture, "raising", ["basic::*"])
        self.assertEqual(parsed.yaml[3][1], "error")

    def test_isolated_tests_that_die(self):
        parsed = self.check_against_console(ARGS.fixture, "isolated",
                                            ["crashes::segfault", "crashes::abort"],
                                            {"QORTEST_ISOLATE": "1"})
        self.assertEqual([(m, s) for m, s, _ in parsed.yaml.values()],
                         [("died: killed by SIGSEGV", "error"), ("died: killed by SIGABRT", "error")])

    def test_skipped_run(self):
        parsed = self.check_against_console(
            ARGS.process_fixture, "skipped",
            ["descriptors::closes them and passes", "descriptors::closes them and skips"])
        self.assertEqual(parsed.tests[1][3:], ("SKIP", "nothing left to test"))
        self.assertFalse(parsed.failed())

    def test_repeated_run(self):
        parsed = self.check_against_console(ARGS.fixture, "repeated", ["basic::passes"],
                                            {"QORTEST_REPEAT": "3"})
        self.assertEqual(int(parsed.totals["planned"]), 3)

    def test_aborted_run(self):
        out, _, status, parsed, _ = run(ARGS.wrong_value, "aborted",
                                        extra_env={"QORTEST_ABORT_ON_ERROR": ""})
        self.assertEqual(status, 1)
        self.assertTrue(parsed.failed())
        self.assertEqual(parsed.bailout, "the run stopped at its first failure")
        self.assertEqual(parsed.totals["has_problems"], "1")
        # The tests before the failure, then the failed one; the plan still counts them all.
        names = [t[2] for t in parsed.tests]
        self.assertEqual(int(parsed.totals["planned"]), 14)
        self.assertLess(len(names), 14)
        self.assertFalse(parsed.tests[-1][0])
        self.assertTrue(all(t[0] for t in parsed.tests[:-1]))
        passed = ["- " + t[1] for t in console_tests(out) if t[0] == "OK"]
        self.assertEqual(names[:-1], passed)

    def test_crashed_run(self):
        _, _, status, parsed, raw = run(ARGS.fixture, "crashed", ["crashes::segfault"])
        self.assertEqual(status, -11)
        self.assertEqual(raw, b"TAP version 13\n1..1\n"
                              b"Bail out! the run ended before its report was written\n")
        self.assertTrue(parsed.failed())
        self.assertEqual(parsed.bailout, "the run ended before its report was written")
        # Without its bail out the report still fails: its plan is not kept.
        self.assertEqual(parsed.totals["has_problems"], "1")

    def test_failure_outside_any_test(self):
        _, err, status, parsed, raw = run(ARGS.fixture, "outside", ["basic::passes"],
                                          {"FIXTURE_FAIL_AT_START": "1"})
        self.assertEqual(status, 1)
        self.assertTrue(parsed.failed())
        self.assertRegex(parsed.bailout, r"^a failure outside any test: .*Check failed: "
                                         r"answer == 42$")
        self.assertIn(b"\n# answer was 41\n", raw)
        self.assertTrue(parsed.tests[0][0])

    def test_a_report_that_cannot_be_written(self):
        folder = scratch("unwritable")
        os.makedirs(folder)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
        env["QORTEST_REPORT_TAP"] = folder
        done = subprocess.run([ARGS.real], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(done.stderr.decode("utf-8"),
                         'Error: cannot write the TAP report "%s": is a directory\n' % folder)
        self.assertEqual(done.returncode, 1)

    def test_both_report_files_of_one_run(self):
        junit = scratch("both.xml")
        out, _, status, parsed, _ = run(ARGS.wrong_value, "both",
                                        extra_env={"QORTEST_REPORT_JUNIT": junit})
        self.assertEqual(status, 1)
        with open(junit, "rb") as report:
            root = ElementTree.fromstring(report.read())
        self.assertEqual(int(root.get("tests")), int(parsed.totals["run"]))
        self.assertEqual(int(root.get("failures")), int(parsed.totals["failed"]))
        self.assertEqual(len(console_tests(out)), int(parsed.totals["run"]))

    def test_same_file_for_both_reports_is_refused(self):
        folder = scratch("shared")
        os.makedirs(folder)
        path = os.path.join(folder, "r.txt")
        for tap_path in (path, os.path.join(folder, ".", "r.txt")):
            done = subprocess.run([ARGS.real], env=clean_env(
                {"QORTEST_REPORT_JUNIT": path, "QORTEST_REPORT_TAP": tap_path}),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(done.stdout, b"")
            line = ('Error: QORTEST_REPORT_TAP="%s" names the file of QORTEST_REPORT_JUNIT: each '
                    'report needs a file of its own\n' % tap_path)
            self.assertEqual(done.stderr.decode("utf-8"), line)
            self.assertEqual(done.returncode, 1)
            # The file is the JUnit report's, and says why the run failed.
            with open(path, "rb") as report:
                root = ElementTree.fromstring(report.read())
            self.assertEqual(root.get("failures"), "1")
            self.assertEqual(root.find("testsuite/testcase/failure").get("message"), line[:-1])
        self.assertEqual(os.listdir(folder), ["r.txt"])

    def test_report_on_standard_output_redirected_to_a_file(self):
        """QORTEST_REPORT_TAP=/dev/stdout ./t > results.tap: the file holds the report alone."""
        expected = {}
        for number, spelling in enumerate(STDOUT_SPELLINGS):
            folder = scratch("stdout_file%d" % number)
            os.makedirs(folder)
            path = os.path.join(folder, "results.tap")
            for program, failed in ((ARGS.real, False), (ARGS.wrong_value, True)):
                with open(path, "wb") as results:
                    done = subprocess.run([program], env=clean_env({"QORTEST_REPORT_TAP": spelling}),
                                          stdout=results, stderr=subprocess.PIPE)
                self.assertEqual(done.stderr, b"", spelling)
                self.assertEqual(done.returncode, 1 if failed else 0, spelling)
                self.assertEqual(os.listdir(folder), ["results.tap"], spelling)
                with open(path, "rb") as results:
                    raw = results.read()
                if program in expected:
                    # The report names no time: each spelling gives it byte for byte.
                    self.assertEqual(raw, expected[program], spelling)
                    continue
                expected[program] = raw
                parsed = Parsed(raw, path)
                self.assertTrue(raw.startswith(b"TAP version 13\n1..14\n"), (spelling, raw))
                self.assertEqual(parsed.totals["parse_errors"], "", spelling)
                self.assertEqual(int(parsed.totals["run"]), 14, spelling)
                self.assertIsNone(parsed.bailout, spelling)
                self.assertEqual(parsed.failed(), failed, spelling)

    def test_report_on_standard_output_as_a_pipe(self):
        expected = None
        for spelling in STDOUT_SPELLINGS:
            done = subprocess.run([ARGS.real], env=clean_env({"QORTEST_REPORT_TAP": spelling}),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(done.stderr, b"", spelling)
            self.assertEqual(done.returncode, 0, spelling)
            expected = expected or done.stdout
            self.assertEqual(done.stdout, expected, spelling)
        path = scratch("stdout_pipe.tap")
        with open(path, "wb") as report:
            report.write(expected)
        parsed = Parsed(expected, path)
        self.assertEqual(int(parsed.totals["run"]), 14)
        self.assertFalse(parsed.failed())
        # The summary line would have ended the report: it steps aside with the console.
        done = subprocess.run([ARGS.real], env=clean_env(
            {"QORTEST_REPORT_TAP": "/dev/stdout", "QORTEST_SUMMARY": ""}),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(done.stdout, expected)

    def test_report_on_another_descriptor(self):
        """The console stays on standard output; the report goes through the descriptor named."""
        console = subprocess.run([ARGS.real], env=clean_env(), stdout=subprocess.PIPE).stdout
        path = scratch("descriptor.tap")
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        try:
            done = subprocess.run([ARGS.real], env=clean_env(
                {"QORTEST_REPORT_TAP": "/dev/fd/%d" % descriptor}),
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=[descriptor])
        finally:
            os.close(descriptor)
        self.assertEqual((done.stdout, done.stderr, done.returncode), (console, b"", 0))
        with open(path, "rb") as report:
            raw = report.read()
        parsed = Parsed(raw, path)
        self.assertFalse(parsed.failed())
        self.assertEqual(int(parsed.totals["run"]), 14)
        done = subprocess.run([ARGS.real], env=clean_env({"QORTEST_REPORT_TAP": "/dev/stderr"}),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((done.stdout, done.stderr, done.returncode), (console, raw, 0))
        # A descriptor that is not open: the line of a report that cannot be written.
        done = subprocess.run([ARGS.real], env=clean_env({"QORTEST_REPORT_TAP": "/dev/fd/9"}),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((done.stdout, done.returncode), (console, 1))
        self.assertEqual(done.stderr,
                         b'Error: cannot write the TAP report "/dev/fd/9": Bad file descriptor\n')

    def test_a_run_refused_after_a_passing_one(self):
        """A refused setting, or an output level that ends the run as the console is built, leaves
        a report that fails where a passing one stood."""
        refusals = {
            "QORTEST_JOBS": ("0", 'Error: QORTEST_JOBS="0" must be at least 1'),
            "QORTEST_TIMEOUT": ("abc", None),
            "QORTEST_TAGS": ("[", None),
            "QORTEST_OUTPUT_LVL": ("BOGUS", None),
        }
        for variable, (value, line) in refusals.items():
            path = scratch("refused.tap")
            junit = scratch("refused.xml")
            reports = {"QORTEST_REPORT_TAP": path, "QORTEST_REPORT_JUNIT": junit}
            passing = subprocess.run([ARGS.real], env=clean_env(reports), stdout=subprocess.PIPE)
            self.assertEqual(passing.returncode, 0)
            with open(path, "rb") as report:
                older = report.read()
            self.assertTrue(older.startswith(b"TAP version 13\n1..14\nok 1 - "), older)
            self.assertNotIn(b"not ok", older)
            self.assertNotIn(b"Bail out!", older)
            refused = subprocess.run([ARGS.real], env=clean_env({**reports, variable: value}),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(refused.returncode, 1, variable)
            with open(path, "rb") as report:
                raw = report.read()
            if variable == "QORTEST_JOBS":
                # The others differ from it in their reason alone.
                parsed = Parsed(raw, path)
                self.assertTrue(parsed.failed(), (variable, raw))
                self.assertEqual(parsed.totals["run"], "0", variable)
            with open(junit, "rb") as report:
                root = ElementTree.fromstring(report.read())
            self.assertEqual((root.get("tests"), root.get("failures")), ("1", "1"), variable)
            message = root.find("testsuite/testcase/failure").get("message")
            if variable == "QORTEST_OUTPUT_LVL":
                # The program ends through the unhandled-exception report, after the first words
                # of each report: the run never started.
                reason = "the run ended before its tests started"
                self.assertEqual(refused.stdout, b"")
            else:
                reason = refused.stderr.decode("utf-8")[:-1]
                self.assertEqual(refused.stderr.count(b"\n"), 1, variable)
                self.assertTrue(reason.startswith("Error: %s=" % variable), reason)
            if line is not None:
                self.assertEqual(reason, line)
            self.assertEqual(message, reason, variable)
            self.assertEqual(raw, ("TAP version 13\n1..0\n# %s\n"
                                   "Bail out! a failure outside any test: %s\n"
                                   % (reason, reason)).encode("utf-8"), variable)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--real", required=True)
    parser.add_argument("--wrong-value", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--process-fixture", required=True)
    parser.add_argument("--scratch", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
