#!/usr/bin/env python3
"""qor_discover_tests: test_radar_lock's tests registered one by one in this build's CTest (label
radar_lock, full names as filters, em dashes, spaces and '::' intact), and the warning for a name
that its own filter cannot select exactly, from the listing script run on a stand-in program."""
import argparse
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import unittest

ARGS = None
NAME = "radar_lock::wrapping 350 to 10 \u2014 turns right 20 + overshoot"


def ctest_list(*selection):
    done = subprocess.run([ARGS.ctest, "--test-dir", ARGS.build_dir, "-N", "-V", *selection],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True)
    out = done.stdout.decode("utf-8")
    names = re.findall(r"^\s*Test\s+#\d+: (.*)$", out, re.MULTILINE)
    commands = re.findall(r"^\d+: Test command: (.*)$", out, re.MULTILINE)
    return names, commands


class Discovery(unittest.TestCase):
    def test_label_holds_the_fourteen_tests(self):
        names, _ = ctest_list("-L", "^radar_lock$")
        self.assertEqual(len(names), 14)
        self.assertTrue(all(n.startswith("radar_lock::") for n in names), names)

    def test_regex_selects_the_four_lock_tests(self):
        names, _ = ctest_list("-R", "lock from")
        self.assertEqual(names, ["radar_lock::lock from %d degrees" % d for d in (0, 90, 180, 270)])

    def test_each_test_runs_itself_alone(self):
        names, commands = ctest_list("-R", "^" + re.escape(NAME) + "$")
        self.assertEqual(names, [NAME])
        self.assertEqual(len(commands), 1)
        argv = shlex.split(commands[0])
        self.assertEqual(argv[1:], [NAME])
        env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, check=True)
        self.assertEqual(done.stdout.decode("utf-8"),
                         "\n[Suite] radar_lock\n  [OK] " + NAME.split("::", 1)[1] + "\n")

    def test_listing_script_warns_of_names_with_a_star(self):
        os.makedirs(ARGS.scratch, exist_ok=True)
        program = os.path.join(ARGS.scratch, "lister.sh")
        with open(program, "w") as script:
            script.write("#!/bin/sh\n[ -n \"${QORTEST_LIST+set}\" ] || exit 3\n"
                         "printf '%s\\n' 's::a*b' 's::plain name; [x] \"q\" $HOME' 'a::b::c'\n")
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
        tests_file = os.path.join(ARGS.scratch, "tests.cmake")
        done = subprocess.run(
            [ARGS.cmake, "-DQOR_PROGRAM=" + program, "-DQOR_TESTS_FILE=" + tests_file,
             "-DQOR_TEST_PREFIX=p.", "-DQOR_TEST_PROPERTIES=", "-DQOR_DISCOVERY_TIMEOUT=30",
             "-P", ARGS.script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = done.stdout.decode("utf-8")
        self.assertEqual(done.returncode, 0, out)
        self.assertEqual(out.count("CMake Warning"), 1, out)
        self.assertIn('"s::a*b"', out)
        # The generated file, read back by CMake itself, registers the three names unchanged.
        probe = os.path.join(ARGS.scratch, "probe.cmake")
        with open(probe, "w") as script:
            script.write("function(add_test name program filter)\n"
                         "  message(STATUS \"name=${name}|filter=${filter}\")\nendfunction()\n"
                         "include([==[%s]==])\n" % tests_file)
        read = subprocess.run([ARGS.cmake, "-P", probe], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, check=True).stdout.decode("utf-8")
        self.assertEqual(re.findall(r"name=(.*)\|filter=(.*)", read),
                         [("p.s::a*b", "s::a*b"),
                          ('p.s::plain name; [x] "q" $HOME', 's::plain name; [x] "q" $HOME'),
                          ("p.a::b::c", "a::b::c")])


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
