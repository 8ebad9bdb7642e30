#!/usr/bin/env python3
"""Retries in the JUnit XML report, read with a real XML parser (xml.etree) as Jenkins and GitLab
read Maven Surefire's: a flaky test passes with a <flakyFailure> per failed attempt, a test that
fails every attempt has its first attempt's <failure> and a <rerunFailure> per later one, each
with its failure text in <stackTrace>; the same in one process, in workers and in a fresh
process per test. The TAP report of the same run says the same in comments."""
import argparse
import os
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None

MODES = {
    "serial": {},
    "workers": {"QORTEST_JOBS": "2"},
    "isolated": {"QORTEST_ISOLATE": "1"},
}


def run(mode, extra_env):
    """Runs the fixture with two retries; returns (parsed JUnit root, TAP text, exit status)."""
    scratch = os.path.join(ARGS.scratch, mode)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "counts"))
    env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
    env.update(extra_env)
    env.update({
        "QORTEST_RETRIES": "2",
        "QORTEST_JUNIT_XML": os.path.join(scratch, "r.xml"),
        "QORTEST_REPORT_TAP": os.path.join(scratch, "r.tap"),
        "QORTEST_CACHE_DIR": os.path.join(scratch, "cache"),
        "RETRY_FIXTURE_DIR": os.path.join(scratch, "counts"),
    })
    done = subprocess.run([ARGS.fixture], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with open(os.path.join(scratch, "r.xml"), "rb") as report:
        root = ElementTree.fromstring(report.read())
    with open(os.path.join(scratch, "r.tap"), encoding="utf-8") as report:
        tap = report.read()
    return root, tap, done.returncode


class RetriesReport(unittest.TestCase):
    def check_mode(self, mode):
        root, tap, status = run(mode, MODES[mode])
        self.assertEqual(status, 1)
        # A flaky test counts as passed: only the tests that failed every attempt are failures.
        self.assertEqual(root.get("tests"), "5")
        self.assertEqual(root.get("failures"), "2")
        self.assertEqual(root.get("errors"), "0")
        cases = {(c.get("classname"), c.get("name")): c for c in root.iter("testcase")}
        self.assertEqual(len(cases), 5)

        for passed in [("first", "passes"), ("second", "passes")]:
            self.assertEqual(list(cases[passed]), [], passed)

        flaky = cases[("first", "fails once")]
        self.assertEqual([child.tag for child in flaky], ["flakyFailure"])
        element = flaky.find("flakyFailure")
        self.assertIn("Check failed: attempt > 1", element.get("message"))
        self.assertEqual(element.get("type"), "")
        self.assertIn("attempt was 1", element.find("stackTrace").text)

        for name, expression in [(("first", "fails always"), "sum == 3"),
                                 (("second", "fails"), "2 + 2 == 5")]:
            case = cases[name]
            self.assertEqual([child.tag for child in case],
                             ["failure", "rerunFailure", "rerunFailure"], name)
            self.assertIn("Check failed: " + expression, case.find("failure").get("message"))
            # The first attempt's text alone: one failure line each.
            self.assertEqual(case.find("failure").text.count("Check failed"), 1)
            for rerun in case.findall("rerunFailure"):
                self.assertIn("Check failed: " + expression, rerun.get("message"))
                self.assertEqual(rerun.find("stackTrace").text.count("Check failed"), 1)

        self.assertIn("ok 2 - first::fails once\n# flaky: passed on attempt 2\n", tap)
        self.assertIn("not ok 3 - first::fails always\n", tap)
        self.assertIn("# failed on each of 3 attempts\n", tap)
        return root, tap

    def test_the_modes_agree(self):
        reports = {}
        for mode in MODES:
            with self.subTest(mode=mode):
                root, tap = self.check_mode(mode)
                for element in root.iter():
                    for name in ("time", "timestamp", "hostname"):
                        element.attrib.pop(name, None)
                reports[mode] = (ElementTree.tostring(root), tap)
        self.assertEqual(reports["workers"], reports["serial"])
        self.assertEqual(reports["isolated"], reports["serial"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--scratch", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
