#!/usr/bin/env python3
"""The differential test of the run modes.

From a seed it draws a plan (what each test of differential_program does: pass, fail, throw, skip,
crash, hang, fork, close descriptors, ...) and settings (shuffle, repeat, shards, filters, tags,
section, abort, time limit, output limit, summary), predicts each test's verdict in each mode from
a model of the harness, then runs the program in one process, in 1, 2 and 3 workers, isolated and
isolated in workers. Each run is held to the model (which tests report, with which verdict, and
the exit status) and to the other runs: where the model says two modes must report a test alike,
its lines must be equal byte for byte, and where it says two whole runs must be alike, their
stdout, JUnit report (times left out) and TAP report must be equal. After every run no process
that a test left behind may be alive (in one process only the death checks' children are held to
that: what a test starts in the program's own process is the test's business), and a report file
may claim success only after a run that succeeded.

    differential.py --program P --scratch D --fixed          the fixed seeds and cases (CTest)
    differential.py --program P --scratch D --seed N         one seed, printed with its plan
    differential.py --program P --scratch D --case NAME      one fixed case
    differential.py --program P --scratch D --minutes M      random seeds for M minutes
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

# The program's tests in source order, with their tags; "." hides a test.
POOL = [
    ("alpha", "t0", ["fast"]), ("alpha", "t1", ["slow"]), ("alpha", "t2", ["fast", "io"]),
    ("alpha", "t3", []), ("alpha", "t4", ["io"]), ("alpha", "t5", [".later"]),
    ("beta", "t0", ["fast"]), ("beta", "t1", ["slow"]), ("beta", "t2", ["fast", "io"]),
    ("beta", "t3", []), ("beta", "t4", ["io"]), ("beta", "t5", [".later"]),
    ("gamma", "t0", ["fast"]), ("gamma", "sections", ["slow"]), ("gamma", "table", ["io"]),
    ("gamma", "t3", []),
]
SECTION_PATHS = [["a"], ["b", "b / b1"], ["b", "b / b2"]]
TABLE_ROWS = [1, 2, 3]

MODES = [
    ("serial", {}),
    ("jobs1", {"QORTEST_JOBS": "1"}),
    ("jobs2", {"QORTEST_JOBS": "2"}),
    ("jobs3", {"QORTEST_JOBS": "3"}),
    ("isolate", {"QORTEST_ISOLATE": "1"}),
    ("isolate-jobs2", {"QORTEST_ISOLATE": "1", "QORTEST_JOBS": "2"}),
]

FATAL_SIGNALS = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
                 "SIGKILL", "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGALRM", "SIGTERM", "SIGXCPU",
                 "SIGXFSZ", "SIGSYS", "SIGVTALRM", "SIGPROF", "SIGSTKFLT", "SIGPWR"]

# Steps that end the test's process: in one process they end the run, in a worker or a fresh
# process they fail the test. Those that need the time limit are listed apart.
TIMED_STEPS = {"hang", "busy", "late_return", "dies_hangs"}
PLAIN_STEPS = ["pass", "fail", "require", "throw", "skip", "fails:2", "thread_fail", "fork_pass",
               "fork_fail", "dies", "exits", "dies_returns", "dies_sigchld_ignored",
               "exits_closing_returns", "chdir", "setenv", "read_stdin", "close_fds",
               "leave:plain", "leave:setpgid", "leave:setsid"]
SECTION_STEPS = ["pass", "fail", "require", "throw", "skip"]
TIME_LIMIT = "1"
RUN_LIMIT = 20  # seconds a run may take before it is called hung and killed


def ends_process(step):
    return (step.startswith("exit:") or step.startswith("_exit:") or step.startswith("signal:")
            or step in TIMED_STEPS)


# ----------------------------------------------------------------------------------------------
# Drawing a program and its settings


def draw(seed, without=()):
    """A plan, settings and filters drawn from a seed; steps named in `without` (or starting
    with one, as "leave:" or "signal:") are not drawn, which changes what a seed draws."""
    rng = random.Random(seed)
    plan = draw_plan(rng)
    for steps_of_place in plan[0].values():
        steps_of_place[:] = [s for s in steps_of_place
                             if not any(s == w or (w.endswith(":") and s.startswith(w))
                                        for w in without)]
    return plan


def draw_plan(rng):
    plan = {}
    timed = rng.random() < 0.12
    ending = rng.random() < 0.35
    special = [rng.random() < 0.2 for _ in range(4)]  # print, state, late, disturb
    for suite, test, _ in POOL:
        key = f"{suite}::{test}"
        if test == "sections":
            plan[key] = rng.choice([[], ["pass"], ["fail"]])
            for place in ["a", "b", "b / b1", "b / b2"]:
                plan[f"{key}@{place}"] = [rng.choice(SECTION_STEPS)
                                          for _ in range(rng.choice([0, 1, 1, 2]))]
            continue
        if test == "table":
            for row in TABLE_ROWS:
                plan[f"{key}@{row}"] = [rng.choice(SECTION_STEPS)
                                        for _ in range(rng.choice([0, 1, 1]))]
            continue
        plan[key] = [rng.choice(PLAIN_STEPS) for _ in range(rng.choice([0, 1, 1, 2, 3]))]
    plain_keys = [f"{s}::{t}" for s, t, _ in POOL if t not in ("sections", "table")]

    def place(step, front=False):
        key = rng.choice(plain_keys)
        if any(ends_process(s) or s.startswith("late_") or s == step for s in plan[key]):
            return
        if front:
            plan[key].insert(0, step)
        else:
            plan[key].append(step)

    if special[0]:
        place(rng.choice(["print:", "eprint:"]) + str(rng.choice([10, 300, 5000, 200000])), True)
    if special[1]:
        for _ in range(rng.randint(1, 3)):
            place(rng.choice(["state", "shared_state"]))
    if special[2]:
        place(rng.choice(["late_thread", "late_fork"]))
    if special[3]:
        place(rng.choice(["close_std", "redirect_std"]))
    if rng.random() < 0.05:
        place("fails:" + str(rng.choice([500, 3000])))
    if ending:
        place(rng.choice(["exit:" + str(rng.choice([0, 1, 3, 255])),
                          "_exit:" + str(rng.choice([0, 1, 3])),
                          "signal:" + rng.choice(FATAL_SIGNALS)]))
    if timed:
        place(rng.choice(sorted(TIMED_STEPS)))

    settings = {}
    if rng.random() < 0.4:
        settings["QORTEST_SHUFFLE"] = str(rng.randint(0, 10**6))
    if rng.random() < 0.3:
        settings["QORTEST_REPEAT"] = str(rng.randint(2, 3))
    if rng.random() < 0.15:
        total = rng.randint(2, 3)
        settings["QORTEST_TOTAL_SHARDS"] = str(total)
        settings["QORTEST_SHARD_INDEX"] = str(rng.randrange(total))
    filters = []
    if rng.random() < 0.25:
        filters = rng.sample(["alpha::*", "beta", "gamma::*", "*::t1", "t2", "beta::t*",
                              "*::t5", "gamma::sections", "alpha::t0", "*"], rng.randint(1, 2))
    if rng.random() < 0.2:
        settings["QORTEST_TAGS"] = rng.choice(["[fast]", "~[slow]", "[fast],[io]", "[fast][io]",
                                               "[later]", "[io],[later]", "~[io]"])
    if rng.random() < 0.2:
        settings["QORTEST_SECTION"] = rng.choice(["a", "b", "b / b1", "row 2: 2", "zzz"])
    if rng.random() < 0.12:
        settings["QORTEST_ABORT_ON_ERROR"] = "1"
    if timed or rng.random() < 0.1:
        settings["QORTEST_TIMEOUT"] = TIME_LIMIT if timed else "60"
    if rng.random() < 0.3:
        settings["QORTEST_OUTPUT_LIMIT"] = str(rng.choice([2, 100, 1000, 100000]))
    if rng.random() < 0.5:
        settings["QORTEST_SUMMARY"] = rng.choice(["1", "checks", "full", "off"])
    if rng.random() < 0.2:
        settings["stdin"] = "closed"  # not a setting: the program starts without stdin
    return plan, settings, filters


# ----------------------------------------------------------------------------------------------
# The model


class Item:
    """One test's report in one repetition, as the model sees it in one mode."""

    def __init__(self, rep, suite, test):
        self.rep, self.suite, self.test = rep, suite, test
        self.verdicts = set()  # of "OK", "FAILED", "SKIPPED"
        self.key = None  # items of two modes with one key report byte for byte alike
        self.optional = False  # may be left out of the report
        self.checks = 0  # None when not known


class Prediction:
    def __init__(self):
        self.items = []
        self.statuses = None  # None: any
        self.complete = True  # every item known, none optional, the run ends normally
        self.normal_end = True  # None when not known
        self.judged = True  # False: the run cannot be judged beyond its survivors
        self.summaries = None  # the predicted summary line of each repetition, when known
        self.tail_optional = False  # tests after the last predicted one may report


def selection_matches(filters, tags_expr, suite, test, tags):
    """Whether filters and tags select a test, as the harness documents it."""
    hidden = any(t.startswith(".") for t in tags)
    plain_tags = [t.lstrip(".").lower() for t in tags]

    def pattern(p, text):
        star = p.find("*")
        if star < 0:
            return p == text
        head, tail = p[:star], p[star + 1:]
        return text.startswith(head) and text[len(head):].endswith(tail) and \
            len(text) >= len(head) + len(tail)

    def one_filter(f):
        if "::" in f:
            sp, tp = f.split("::", 1)
            return pattern(sp, suite) and pattern(tp, test)
        return pattern(f, test)

    named = False
    if filters:
        hits = [f for f in filters if one_filter(f)]
        if not hits:
            return False
        named = any(f not in ("*", "*::*", "") for f in hits)
    if tags_expr is not None:
        matched = False
        for alternative in tags_expr.split(","):
            terms = re.findall(r"(~?)\[([^\]]*)\]", alternative)
            if all((name.lower() in plain_tags) != (neg == "~") for neg, name in terms):
                matched = True
                if any(neg == "" and name.lower() in plain_tags for neg, name in terms):
                    named = True
        if not matched:
            return False
    return named or not hidden


class Outcome:
    def __init__(self):
        self.result = "OK"
        self.uncertain = False  # the verdict is not known
        self.ends = None  # how the test ends its process
        self.checks = 0
        self.flags = set()
        self.closed_before_failure = False  # it failed after it closed its descriptors
        self.failures = 0  # the failures it reports, at least
        self.key = None
        self.states = []  # (name, whether its check fails) of each state the test kept


def run_steps(steps, outcome, state_of):
    """Runs a list of steps on an outcome; returns whether the body goes on after them."""
    def count(n):
        if outcome.checks is not None:
            outcome.checks += n

    def fail(n=1):
        outcome.result = "FAILED"
        outcome.failures += n
        # A failure after the test closed the harness's descriptors is cut off.
        if "close_fds" in outcome.flags:
            outcome.closed_before_failure = True

    for step in steps:
        if step in ("pass", "dies", "exits", "dies_sigchld_ignored", "fork_pass", "chdir"):
            count(1)
        elif step in ("fail", "thread_fail", "fork_fail", "dies_returns", "exits_closing_returns"):
            count(1)
            fail()
            if step == "fork_fail":
                outcome.flags.add("fork_fail")
        elif step == "require":
            count(1)
            fail()
            return "path"
        elif step == "throw":
            fail()
            return "path"
        elif step == "skip":
            if outcome.result != "FAILED":
                outcome.result = "SKIPPED"
            return "test"
        elif step.startswith("fails:"):
            count(int(step.split(":")[1]))
            fail(int(step.split(":")[1]))
        elif step in ("state", "shared_state"):
            count(1)
            name = outcome.key if step == "state" else "*shared*"
            failed = state_of(name)
            outcome.states.append((name, failed))
            if failed is None:
                outcome.uncertain = True
            elif failed:
                fail()
        elif ends_process(step):
            outcome.ends = step
            return "test"
        elif step.startswith("print:") or step.startswith("eprint:"):
            outcome.flags.add("print")
        elif step in ("late_thread", "late_fork"):
            outcome.flags.add(step)
        elif step in ("close_std", "redirect_std"):
            outcome.flags.add("disturb")
        elif step == "close_fds":
            outcome.flags.add("close_fds")
        elif step.startswith("leave:") or step in ("setenv", "read_stdin"):
            pass
        else:
            raise ValueError(f"unknown step {step}")
    return None


def test_outcome(plan, suite, test, section, state_of):
    key = f"{suite}::{test}"
    outcome = Outcome()
    outcome.key = key
    if test == "sections":
        paths = SECTION_PATHS
        if section is not None:
            paths = [p for p in SECTION_PATHS if p[-1] == section or section in p]
            if not paths:
                paths = [[]]
        for path in paths:
            stop = run_steps(plan.get(key, []), outcome, state_of)
            for place in path:
                if stop:
                    break
                stop = run_steps(plan.get(f"{key}@{place}", []), outcome, state_of)
            if stop == "path":
                # A path cut short hides what follows it in the body: the harness may run the
                # body once more to find out, running the code around the sections again.
                outcome.checks = None
            if stop == "test":
                break
        return outcome
    if test == "table":
        rows = TABLE_ROWS
        if section is not None:
            named = re.fullmatch(r"row (\d): (\d)", section)
            if named is None or int(named.group(1)) != int(named.group(2)):
                # A path that names no row: which row the table then gives is not the model's.
                outcome.uncertain = True
                outcome.checks = None
                return outcome
            rows = [int(named.group(1))]
        for row in rows:
            if run_steps(plan.get(f"{key}@{row}", []), outcome, state_of) == "test":
                break
        return outcome
    run_steps(plan.get(key, []), outcome, state_of)
    return outcome


# More bytes than a failure's record takes between processes (its fields' lengths, the file's
# path, the expression, the operand lines): a test whose failures may pass the output limit is
# judged by its verdict alone.
FAILURE_RECORD_BYTES_AT_MOST = 512


def serial_status_of_end(step):
    if step.startswith("exit:"):
        return {1}
    if step.startswith("_exit:"):
        return {int(step.split(":")[1])}
    if step == "late_return":
        return {1}
    if step in TIMED_STEPS:
        return {1}
    return "nonzero"


def predict(plan, settings, order, mode):
    """What the model expects of one run: its items, their verdicts and keys, and its status."""
    env = dict(MODES)[mode]
    jobs = int(env.get("QORTEST_JOBS", "0"))
    isolated = env.get("QORTEST_ISOLATE") == "1"
    serial = mode == "serial"
    one_process = serial or (jobs == 1 and not isolated)  # tests follow each other in a process
    repeat = int(settings.get("QORTEST_REPEAT", "1"))
    section = settings.get("QORTEST_SECTION")
    abort = "QORTEST_ABORT_ON_ERROR" in settings
    output_limit = int(settings.get("QORTEST_OUTPUT_LIMIT", "65536"))
    p = Prediction()

    runs = {}  # how often each state was kept before, in the current process (or in any worker)

    def state_of(name):
        """Whether a state's check fails: None when the model cannot know."""
        if runs.get(name, 0) == 0:
            return False
        return True if one_process else None

    late_pending = None  # a failure left for the next test of the one process
    any_failed = False
    status_unknown = False
    after_unknown = False  # a late failure lands on some later test of some worker
    output_lost = False  # a test left a shared process without its standard streams
    optional_from_here = False  # the run may have ended before this point
    summaries = []

    def done(status_set):
        p.statuses = status_set
        p.complete = False
        p.summaries = None
        return finish(p)

    for rep in range(repeat):
        counts = {"OK": 0, "FAILED": 0, "SKIPPED": 0}
        checks = 0
        for suite, test in order:
            item = Item(rep, suite, test)
            key = f"{suite}::{test}"
            outcome = test_outcome(plan, suite, test, section, state_of)
            for name, _ in outcome.states:
                runs[name] = runs.get(name, 0) + 1
            verdicts = {"OK", "FAILED", "SKIPPED"} if outcome.uncertain else {outcome.result}
            item.key = "plain"
            item.checks = outcome.checks
            item.optional = optional_from_here
            late_landed = False
            if late_pending is not None:
                # The failure that the test before left is let go as this one starts: from a
                # thread, which this test waits for, it fails this test; from a forked process
                # it reaches the test's process when it may, failing this test or a later one.
                if late_pending == "late_thread":
                    verdicts = {"FAILED"}
                    item.key = "late-in-one-process"
                    item.checks = None
                    late_landed = True
                else:
                    after_unknown = True
                any_failed = True
                late_pending = None
            if after_unknown:
                verdicts |= {"FAILED"}
                item.key = None
                item.checks = None
            if {"fork_fail", "close_fds"} <= outcome.flags and not serial:
                # A forked process's failure that the closed descriptors cut off: one process
                # says it came from a forked process, the others count it as the test's own.
                item.key = None
            elif outcome.closed_before_failure and outcome.result == "FAILED" and not serial:
                # The report of a failure cannot reach the parent once the test closed the
                # harness's descriptors: it says so, in place of the failure's lines.
                item.key = None if output_lost else "closed-then-failed"
            if outcome.states and not isolated and item.key is not None:
                failures = tuple(failed for _, failed in outcome.states)
                item.key = None if None in failures else (item.key, "state") + failures
            if not serial and outcome.failures * FAILURE_RECORD_BYTES_AT_MOST > output_limit:
                # The parent keeps a test's failures within the output limit, the first and the
                # last with a line for those left out; one process reports each as it comes.
                item.key = None
            if "print" in outcome.flags:
                # In one process a test writes to the program's own streams; elsewhere its
                # output is captured and shown under a failed test.
                item.key = "printed-serial" if serial else (None if output_lost else "printed")
            if "disturb" in outcome.flags:
                if serial:
                    # The report itself goes where the test sent its streams.
                    item.verdicts = verdicts
                    item.optional = True
                    p.items.append(item)
                    p.judged = False
                    p.normal_end = None
                    return done(None)
                item.key = "disturbed"
                if not isolated:
                    output_lost = True
            if outcome.ends is not None:
                if serial and outcome.ends != "late_return":
                    # The test ends the run's one process: the report stops there.
                    p.normal_end = False
                    return done(serial_status_of_end(outcome.ends))
                if serial:
                    # Past the limit: the test fails, or the run ends there as at a time-out.
                    optional_from_here = True
                    p.normal_end = None
                    item.optional = True
                verdicts = {"FAILED"}
                item.key = None if outcome.ends in TIMED_STEPS or output_lost else \
                    "died:" + outcome.ends
                item.checks = None
                if one_process:
                    runs = {}  # a new process takes the next test
            if "close_fds" in outcome.flags and one_process and not serial:
                runs = {}  # the worker ends after such a test
            if (late_landed and item.key != "late-in-one-process") or after_unknown:
                # A late failure landed here, or may have, and what the test does itself shapes
                # its report too: only its verdict is known.
                item.key = None
            late = outcome.flags & {"late_thread", "late_fork"}
            if late and outcome.ends is None:
                kind = late.pop()
                if "close_fds" in outcome.flags and not serial:
                    # The test's process ends after the test, and the failure with it, or in its
                    # end under this test's output, or outside any test.
                    status_unknown = True
                    item.key = None
                elif isolated:
                    # The test's process ends with the test: a thread ends with it; a forked
                    # process let go then may still report.
                    if kind == "late_fork":
                        status_unknown = True
                elif one_process:
                    late_pending = kind
                else:
                    status_unknown = True
                    after_unknown = True
            if isolated:
                runs = {}
            item.verdicts = verdicts
            checks = None if item.checks is None or checks is None else checks + item.checks
            if len(verdicts) == 1 and counts is not None:
                counts[next(iter(verdicts))] += 1
            else:
                counts = None
            if verdicts == {"FAILED"}:
                any_failed = True
            elif "FAILED" in verdicts:
                status_unknown = True
            if abort and "FAILED" in verdicts:
                if verdicts == {"FAILED"} and not optional_from_here:
                    # The run stops at its first failure: the failure's lines, and no status
                    # line. In workers the tests already running finish, unreported.
                    p.summaries = None
                    p.statuses = {1}
                    return finish(p)
                item.optional = True
                optional_from_here = True
            p.items.append(item)
        summaries.append(None if counts is None or optional_from_here else (counts, checks))
    if late_pending is not None:
        # Nothing ran after it in its process: in one process it fails at the program's end,
        # outside any test; a worker ends with the run and never lets it go.
        p.complete = False
        if serial:
            any_failed = True
        else:
            status_unknown = True
    p.summaries = summaries
    p.statuses = {0, 1} if status_unknown else ({1} if any_failed else {0})
    return finish(p)


def finish(p):
    for item in p.items:
        if item.key is None or item.optional or len(item.verdicts) != 1:
            p.complete = False
    if p.tail_optional or p.normal_end is not True:
        p.complete = False
    return p


# ----------------------------------------------------------------------------------------------
# Running and reading a run

SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed(?:, (\d+) skipped)?(?:, (\d+) checks)?$")
CLOSING_SUMMARY = re.compile(r"^\[Summary\] ")
CLOSING_SUMMARY_TIME = re.compile(rb"^(\[Summary\] .*, )[0-9]+\.[0-9]+ s$", re.MULTILINE)
RERUN = re.compile(r"^  \[FAILED\] --exact=")
STATUS = re.compile(r"^  \[(OK|FAILED|SKIPPED)\] (.*)$")
SUITE = re.compile(r"^\[Suite\] (.*)$")


class Report:
    def __init__(self, stdout):
        self.items = []  # (rep, suite, test, verdict, lines)
        self.summaries = []
        self.closing = []
        suite = None
        lines = []
        seen = {}
        for line in stdout.decode("utf-8", "replace").split("\n"):
            match = SUITE.match(line)
            if match:
                suite = match.group(1)
                lines = []
                continue
            # The closing summary: its counts, then the failed tests' selectors.
            if CLOSING_SUMMARY.match(line) or RERUN.match(line):
                self.closing.append(line)
                continue
            match = STATUS.match(line)
            if match and suite is not None:
                test = match.group(2)
                rep = seen.get((suite, test), 0)
                seen[(suite, test)] = rep + 1
                self.items.append((rep, suite, test, match.group(1), lines + [line]))
                lines = []
                continue
            match = SUMMARY.match(line)
            if match:
                self.summaries.append(line)
                continue
            if line == "" and not lines:
                continue
            lines.append(line)


def normalise_junit(text):
    text = re.sub(r' (time|timestamp|hostname)="[^"]*"', "", text)
    return text


def claims_success(junit, tap):
    """Whether report files left by a run say it succeeded."""
    claims = []
    if junit is not None:
        failing = re.search(r'<testsuites[^>]*(failures|errors)="[1-9]', junit)
        if "<testsuites" in junit and not failing:
            claims.append("JUnit")
    if tap is not None:
        if tap.startswith("TAP version") and "not ok" not in tap and "Bail out!" not in tap:
            claims.append("TAP")
    return claims


FAKE_JUNIT = ('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="1" failures="0" '
              'errors="0" skipped="0">\n</testsuites>\n')
FAKE_TAP = "TAP version 13\n1..1\nok 1 - left from an earlier run\n"


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state not in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


class Run:
    """What a run left: its stdout, stderr, status, report files and the pids its tests noted."""


def run_program(program, scratch, name, plan, env_settings, filters, extra_env=None,
                pass_fds=(), report_paths=None, stdin_closed=False):
    folder = os.path.join(scratch, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "pids"))
    plan_path = os.path.join(folder, "plan")
    with open(plan_path, "w") as f:
        for key, steps in plan.items():
            f.write(f"{key}\t{' '.join(steps)}\n")
    junit = os.path.join(folder, "report.xml")
    tap = os.path.join(folder, "report.tap")
    # A report of an earlier run that succeeded lies at each path: a run that fails must not
    # leave it claiming success.
    with open(junit, "w") as f:
        f.write(FAKE_JUNIT)
    with open(tap, "w") as f:
        f.write(FAKE_TAP)
    env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")
           and k not in ("XML_OUTPUT_FILE", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
                         "TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE", "NO_COLOR")}
    # The report paths are relative, to the folder the program starts in, which a test's chdir
    # must not change.
    env.update({"QORDIFF_PLAN": plan_path, "QORDIFF_PIDS": os.path.join(folder, "pids"),
                "QORTEST_COLOR": "never", "QORTEST_REPORT_JUNIT": "report.xml",
                "QORTEST_REPORT_TAP": "report.tap"})
    env.update(env_settings)
    if report_paths is not None:
        env.update(report_paths)
    if extra_env:
        env.update(extra_env)
    run = Run()
    run.hung = False
    # Standard input is a pipe with a line and its end, or closed, as a CI job may start a
    # program: then the first descriptor the program opens is 0.
    process = subprocess.Popen([program] + filters, env=env,
                               stdin=subprocess.DEVNULL if stdin_closed else subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True, cwd=folder, pass_fds=pass_fds,
                               preexec_fn=(lambda: os.close(0)) if stdin_closed else None)
    try:
        run.stdout, run.stderr = process.communicate(
            None if stdin_closed else b"planned input\n", timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        run.hung = True
        os.killpg(process.pid, signal.SIGKILL)
        run.stdout, run.stderr = process.communicate()
    # The closing summary's time is the one part of a report that differs from run to run.
    run.stdout = CLOSING_SUMMARY_TIME.sub(rb"\1T s", run.stdout)
    run.status = process.returncode
    run.junit = open(junit, errors="replace").read() if os.path.exists(junit) else None
    run.tap = open(tap, errors="replace").read() if os.path.exists(tap) else None
    run.pids = [(n.split("-")[0], int(n.split("-")[1]))
                for n in os.listdir(os.path.join(folder, "pids"))]
    run.folder = folder
    return run


def survivors(run, serial):
    """The processes a test left that are still alive; kills every one of them."""
    left = []
    deadline = time.monotonic() + 1
    for kind, pid in run.pids:
        if serial and kind == "left":
            continue
        # The run has ended, but a process killed at its end may take a moment to die.
        while alive(pid) and time.monotonic() < deadline:
            time.sleep(0.02)
        if alive(pid):
            left.append(f"{kind} process {pid}")
    for _, pid in run.pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return left


# ----------------------------------------------------------------------------------------------
# Judging


def judge(settings, runs, predictions, modes):
    faults = []

    def fault(mode, text):
        faults.append(f"{mode}: {text}")

    reports = {mode: Report(runs[mode].stdout) for mode in modes}
    for mode in modes:
        run, p, report = runs[mode], predictions[mode], reports[mode]
        if run.hung:
            fault(mode, f"the run did not end within {RUN_LIMIT} s")
        left = survivors(run, mode == "serial")
        if left:
            fault(mode, "still alive after the run: " + ", ".join(left))
        if not p.judged:
            # The test took the process's standard streams: only its survivors are judged.
            continue
        claims = claims_success(run.junit, run.tap)
        if claims and (run.status != 0 or p.normal_end is False):
            fault(mode, f"status {run.status}, yet the {' and '.join(claims)} report claims "
                        "success")
        if p.statuses == "nonzero":
            if run.status == 0:
                fault(mode, "status 0, the model wants a failing status")
        elif p.statuses is not None and run.status not in p.statuses:
            fault(mode, f"status {run.status}, the model wants {sorted(p.statuses)}")
        # The items, in order, each with a verdict the model allows.
        got = report.items
        wanted = p.items
        gi = 0
        for item in wanted:
            if gi < len(got) and got[gi][:3] == (item.rep, item.suite, item.test):
                if got[gi][3] not in item.verdicts:
                    fault(mode, f"{item.suite}::{item.test} (repetition {item.rep + 1}) reported "
                                f"{got[gi][3]}, the model wants {sorted(item.verdicts)}")
                gi += 1
            elif not item.optional:
                shown = got[gi][:3] if gi < len(got) else "nothing"
                fault(mode, f"{item.suite}::{item.test} (repetition {item.rep + 1}) missing; "
                            f"found {shown}")
                break
        else:
            if gi < len(got) and not p.tail_optional:
                fault(mode, f"reports more tests than the model wants: {got[gi][:3]} ...")
        closing = settings.get("QORTEST_SUMMARY", "full") == "full"
        if p.summaries is not None and closing and p.complete:
            # The closing summary of each repetition: its counts (no test is run again here, so
            # none is flaky), and the checks where the model knows them.
            got_counts = [line for line in report.closing if CLOSING_SUMMARY.match(line)]
            want = []
            for counts, checks in [s for s in p.summaries if s is not None]:
                line = (f"[Summary] {counts['OK']} passed, {counts['FAILED']} failed, "
                        f"{counts['SKIPPED']} skipped, 0 flaky, ")
                want.append((line, checks))
            if len(got_counts) != len(want) or any(
                    not g.startswith(w) or (c is not None and not g.startswith(
                        f"{w}{c} {'check' if c == 1 else 'checks'},"))
                    for g, (w, c) in zip(got_counts, want)):
                fault(mode, f"closing summaries {got_counts}, the model wants {want}")
        if p.summaries is not None and not closing and settings.get("QORTEST_SUMMARY") != "off" \
                and p.complete:
            want = []
            for counts, checks in [s for s in p.summaries if s is not None]:
                line = f"{counts['OK']} passed, {counts['FAILED']} failed"
                if counts["SKIPPED"]:
                    line += f", {counts['SKIPPED']} skipped"
                if settings["QORTEST_SUMMARY"] == "checks" and checks is not None:
                    line += f", {checks} checks"
                want.append(line)
            if settings["QORTEST_SUMMARY"] != "checks" or all(
                    s[1] is not None for s in p.summaries if s is not None):
                if report.summaries != want:
                    fault(mode, f"summary lines {report.summaries}, the model wants {want}")
    # Byte for byte: each item against the first mode that must report it alike, and each whole
    # run against the first run that must be alike.
    judged = [m for m in modes if predictions[m].judged]
    for index, b in enumerate(judged):
        pb = predictions[b]
        keys_b = {(it.rep, it.suite, it.test): it.key for it in pb.items}
        for g in reports[b].items:
            where = g[:3]
            if keys_b.get(where) is None:
                continue
            for a in judged[:index]:
                keys_a = {(it.rep, it.suite, it.test): it.key for it in predictions[a].items}
                lines_a = {x[:3]: x[4] for x in reports[a].items}
                if where in lines_a and keys_a.get(where) == keys_b[where]:
                    if g[4] != lines_a[where]:
                        fault(f"{b} against {a}",
                              f"{g[1]}::{g[2]} (repetition {g[0] + 1}) reported differently:\n"
                              + show_difference(g[4], lines_a[where]))
                    break
        for a in judged[:index]:
            pa = predictions[a]
            alike = pa.complete and pb.complete and len(pa.items) == len(pb.items) and all(
                x.key == y.key for x, y in zip(pa.items, pb.items))
            if not alike:
                continue
            ra, rb = runs[a], runs[b]
            if rb.stdout != ra.stdout:
                fault(f"{b} against {a}", "stdout differs:\n" + show_difference(
                    rb.stdout.decode(errors="replace").split("\n"),
                    ra.stdout.decode(errors="replace").split("\n")))
            if rb.status != ra.status:
                fault(f"{b} against {a}", f"status {rb.status} against {ra.status}")
            ja = normalise_junit(ra.junit or "")
            jb = normalise_junit(rb.junit or "")
            if jb != ja:
                fault(f"{b} against {a}", "JUnit report differs:\n"
                      + show_difference(jb.split("\n"), ja.split("\n")))
            if rb.tap != ra.tap:
                fault(f"{b} against {a}", "TAP report differs:\n" + show_difference(
                    (rb.tap or "").split("\n"), (ra.tap or "").split("\n")))
            break
    return faults


def show_difference(a, b):
    for index, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"    line {index + 1}: {x!r}\n    against: {y!r}"
    return f"    one has {len(a)} lines, the other {len(b)}"


def listing(program, scratch, plan, settings, filters):
    env_settings = {k: v for k, v in settings.items()
                    if k in ("QORTEST_SHUFFLE", "QORTEST_TOTAL_SHARDS", "QORTEST_SHARD_INDEX",
                             "QORTEST_TAGS")}
    env_settings["QORTEST_LIST"] = "1"
    run = run_program(program, scratch, "listing", plan, env_settings, filters)
    order = []
    for line in run.stdout.decode().split("\n"):
        if line:
            suite, test = line.split("::", 1)
            order.append((suite, test))
    return order


def check_program(program, scratch, plan, settings, filters, texts=()):
    """Runs one program in every mode; returns the faults found. Each of `texts` must be in the
    stdout of every run that the model judges."""
    modes = [m for m, _ in MODES]
    order = listing(program, scratch, plan, settings, filters)
    faults = []
    whole = order
    if "QORTEST_TOTAL_SHARDS" in settings:
        unsharded = {k: v for k, v in settings.items()
                     if k not in ("QORTEST_TOTAL_SHARDS", "QORTEST_SHARD_INDEX")}
        whole = listing(program, scratch, plan, unsharded, filters)
        total, index = int(settings["QORTEST_TOTAL_SHARDS"]), int(settings["QORTEST_SHARD_INDEX"])
        if order != whole[index::total]:
            faults.append(f"listing: shard {index} of {total} selects {order}, the model wants "
                          f"{whole[index::total]}")
    wanted = {(s, t) for s, t, tags in POOL
              if selection_matches(filters, settings.get("QORTEST_TAGS"), s, t, tags)}
    if set(whole) != wanted:
        faults.append(f"listing: selects {sorted(set(whole))}, the model wants {sorted(wanted)}")
    runs, predictions = {}, {}
    for mode in modes:
        env_settings = {k: v for k, v in settings.items() if k.startswith("QORTEST_")}
        env_settings.update(dict(MODES)[mode])
        runs[mode] = run_program(program, scratch, mode, plan, env_settings, filters,
                                 stdin_closed=settings.get("stdin") == "closed")
        predictions[mode] = predict(plan, settings, order, mode)
    faults += judge(settings, runs, predictions, modes)
    for mode in modes:
        for text in texts:
            if predictions[mode].judged and text.encode() not in runs[mode].stdout:
                faults.append(f"{mode}: the report lacks {text!r}")
    return faults


def describe(plan, settings, filters):
    lines = [f"    {key}: {' '.join(steps)}" for key, steps in plan.items() if steps]
    lines.append("    settings: " + " ".join(f"{k}={v}" for k, v in sorted(settings.items())))
    if filters:
        lines.append("    filters: " + " ".join(filters))
    return "\n".join(lines)


# ----------------------------------------------------------------------------------------------
# The fixed cases: each a fault the modes once had, as a plan and settings


def steps(**tests):
    return {key.replace("__", "::"): value.split() for key, value in tests.items()}


TIMED = {"QORTEST_TIMEOUT": "2"}
FIXED_CASES = {
    # A failure that comes after its test returned fails the run in workers as in one process.
    "late thread failure": (steps(alpha__t0="late_thread", alpha__t1="pass"), {}, []),
    "late forked failure": (steps(alpha__t0="late_fork", alpha__t1="pass"), {}, []),
    # State a test keeps across repetitions: one worker keeps it as one process does.
    "state across repetitions": (steps(alpha__t0="state"), {"QORTEST_REPEAT": "2"}, []),
    "state across tests": (steps(alpha__t0="shared_state", alpha__t2="shared_state",
                                 beta__t1="shared_state"), {}, []),
    # A test that returns after its time limit never passes.
    "returns past its time limit": (steps(alpha__t0="late_return"), {"QORTEST_TIMEOUT": "1"},
                                    ["alpha::*"]),
    # A test that closes the harness's descriptors and passes: the next test still runs.
    "closes descriptors and passes": (steps(alpha__t0="close_fds pass", alpha__t1="fail",
                                            alpha__t2="pass"), {}, []),
    # Death checks in a test that ignores SIGCHLD, and one whose statement closes descriptors and
    # returns.
    "death checks": (steps(alpha__t0="dies_sigchld_ignored", alpha__t1="exits_closing_returns",
                           alpha__t2="dies exits"),
                     dict(TIMED, QORTEST_SUMMARY="checks"), [],
                     ["the child's end was a return from the statement"]),
    # A section path that names one table row runs that row alone.
    "one table row": ({"gamma::table@1": ["fail"], "gamma::table@2": ["pass"],
                       "gamma::table@3": ["fail"]},
                      {"QORTEST_SECTION": "row 2: 2", "QORTEST_SUMMARY": "checks"}, ["gamma::*"]),
    # Check counts and skip reasons survive a test that closes its descriptors; checks in a
    # forked process count.
    "closed descriptors keep counts": (steps(alpha__t0="close_fds pass pass skip",
                                             alpha__t1="close_fds pass fail",
                                             alpha__t2="fork_pass fork_pass", alpha__t3="pass"),
                                       {"QORTEST_SUMMARY": "checks"}, []),
    # Processes that leave the test's process group or session do not survive the run.
    "left processes": (steps(alpha__t0="leave:plain", alpha__t1="leave:setpgid",
                             alpha__t2="leave:setsid", alpha__t3="pass"), {}, []),
    # A death check whose statement hangs, in one process with a time limit: no child left.
    "death check hangs": (steps(alpha__t0="dies_hangs"), {"QORTEST_TIMEOUT": "1"}, ["alpha::t0"]),
    # Tests that read standard input.
    "reads stdin": (steps(alpha__t0="read_stdin pass", alpha__t1="read_stdin",
                          beta__t0="read_stdin fail"), TIMED, []),
    "reads a closed stdin": (steps(alpha__t0="read_stdin pass", alpha__t1="read_stdin",
                                   beta__t0="read_stdin fail", beta__t1="pass"),
                             dict(TIMED, stdin="closed"), []),
    # Thousands of failures in one test.
    "many failures": (steps(alpha__t0="fails:3000", alpha__t1="pass"),
                      {"QORTEST_SUMMARY": "checks"}, ["alpha::*"]),
    # Every fatal signal, each in a test of its own, with the run going on in process modes.
    "fatal signals": ({f"{s}::{t}": [f"signal:{sig}"] for (s, t, _), sig in
                       zip([x for x in POOL if x[1] not in ("sections", "table", "t5")],
                           FATAL_SIGNALS)}, {}, []),
    # A flood of output, cut to the output limit alike in every process mode.
    "flood": (steps(alpha__t0="print:300000 fail", alpha__t1="eprint:300000 fail",
                    alpha__t2="print:300000"), {"QORTEST_OUTPUT_LIMIT": "1000"}, ["alpha::*"]),
}
FIXED_SEEDS = list(range(1, 21))



def report_on_devices(program, scratch):
    """Reports on /dev/stdout and on /dev/fd/N: each gets the report a regular file gets, and the
    console keeps out of standard output when a report takes it."""
    faults = []
    plan = steps(alpha__t0="pass", alpha__t1="fail", alpha__t2="skip")
    for mode in ("serial", "jobs2", "isolate"):
        env = dict(MODES)[mode]
        reference = run_program(program, scratch, "devices-reference", plan, env, ["alpha::*"])
        fd_file = os.path.join(scratch, "devices-fd")
        descriptor = os.open(fd_file, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            os.dup2(descriptor, 7)
            run = run_program(program, scratch, "devices", plan, env, ["alpha::*"],
                              pass_fds=(7,), report_paths={"QORTEST_REPORT_TAP": "/dev/stdout",
                                                           "QORTEST_REPORT_JUNIT": "/dev/fd/7"})
        finally:
            os.close(7)
            os.close(descriptor)
        junit = open(fd_file, errors="replace").read()
        stdout = run.stdout.decode(errors="replace")
        if stdout != (reference.tap or ""):
            faults.append(f"{mode}: standard output, which the TAP report takes, is not the report "
                          f"a file gets:\n"
                          + show_difference(stdout.split("\n"),
                                            (reference.tap or "").split("\n")))
        if normalise_junit(junit) != normalise_junit(reference.junit or ""):
            faults.append(f"{mode}: a JUnit report on /dev/fd/7 is not the report a file gets:\n"
                          + show_difference(normalise_junit(junit).split("\n"),
                                            normalise_junit(reference.junit or "").split("\n")))
        if run.status != reference.status:
            faults.append(f"{mode}: status {run.status} with reports on devices, "
                          f"{reference.status} with files")
    return faults


def refused_runs(program, scratch):
    """A refused run leaves no report claiming success at its paths (an earlier run's)."""
    faults = []
    plan = steps(alpha__t0="pass")
    for name, setting in [("jobs 0", {"QORTEST_JOBS": "0"}), ("repeat 0", {"QORTEST_REPEAT": "0"}),
                          ("bad tags", {"QORTEST_TAGS": "[unclosed"}),
                          ("bad isolation", {"QORTEST_ISOLATE": "2", "QORTEST_JOBS": "2"})]:
        run = run_program(program, scratch, "refused", plan, setting, [])
        if run.status != 1:
            faults.append(f"{name}: status {run.status}, a refused run ends with 1")
        claims = claims_success(run.junit, run.tap)
        if claims:
            faults.append(f"{name}: the refused run left the {' and '.join(claims)} report of an "
                          "earlier run claiming success")
    return faults


def bounded_memory(program, scratch):
    """A test that writes far more than the output limit: the parent keeps the limit, not the
    flood. The largest resident size of the run's processes is measured, and every process but
    the parent writes the flood a few kilobytes at a time."""
    faults = []
    flood_bytes = 64 * 1024 * 1024
    plan = steps(alpha__t0=f"print:{flood_bytes} fail", alpha__t1=f"eprint:{flood_bytes}")
    folder = os.path.join(scratch, "memory")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    plan_path = os.path.join(folder, "plan")
    with open(plan_path, "w") as f:
        for key, value in plan.items():
            f.write(f"{key}\t{' '.join(value)}\n")
    for mode in ("jobs1", "isolate"):
        env = {k: v for k, v in os.environ.items() if not k.startswith("QORTEST_")}
        env.update(dict(MODES)[mode])
        env.update({"QORDIFF_PLAN": plan_path, "QORTEST_OUTPUT_LIMIT": "1000"})
        with open(os.path.join(folder, "stdout"), "wb") as out:
            process = subprocess.Popen([program, "alpha::t0", "alpha::t1"], env=env,
                                       stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=subprocess.DEVNULL, cwd=folder)
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        # ru_maxrss is in KiB: the largest of the program and the processes it waited for.
        if usage.ru_maxrss * 1024 >= flood_bytes // 2:
            faults.append(f"{mode}: a run whose test wrote {flood_bytes} bytes grew to "
                          f"{usage.ru_maxrss} KiB")
        if process.returncode != 1:
            faults.append(f"{mode}: status {process.returncode}, the model wants 1")
    return faults


SPECIAL_CASES = {"reports on devices": report_on_devices, "refused runs": refused_runs,
                 "bounded memory": bounded_memory}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--scratch", required=True)
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--fixed", action="store_true", help="the fixed seeds and cases")
    what.add_argument("--seed", type=int, action="append", help="one seed (may repeat)")
    what.add_argument("--case", action="append", help="one fixed case by name (may repeat)")
    what.add_argument("--minutes", type=float, help="random seeds for this long")
    parser.add_argument("--verbose", action="store_true", help="print each plan")
    parser.add_argument("--without", default="",
                        help="steps not to draw, by comma (e.g. leave:setsid,signal:)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)
    passed, failed = 0, 0

    def check(label, find, replay, plan_text=None):
        nonlocal passed, failed
        faults = find()
        if faults:
            failed += 1
            print(f"FAILED {label}  (replay: {replay})")
            if plan_text:
                print(plan_text)
            for text in faults:
                print("  " + text.replace("\n", "\n  "))
        else:
            passed += 1
            print(f"ok {label}")
            if args.verbose and plan_text:
                print(plan_text)
        sys.stdout.flush()

    def check_seed(seed):
        plan, settings, filters = draw(seed, [w for w in args.without.split(",") if w])
        replay = f"--seed {seed}" + (f" --without {args.without}" if args.without else "")
        check(f"seed {seed}", lambda: check_program(program, scratch, plan, settings, filters),
              replay, describe(plan, settings, filters))

    def check_case(name):
        if name in SPECIAL_CASES:
            check(f"case {name}", lambda: SPECIAL_CASES[name](program, scratch), f"--case '{name}'")
            return
        plan, settings, filters, *texts = FIXED_CASES[name]
        check(f"case {name}", lambda: check_program(program, scratch, plan, settings,
                                                    filters, texts[0] if texts else ()),
              f"--case '{name}'", describe(plan, settings, filters))

    if args.fixed:
        for name in list(FIXED_CASES) + list(SPECIAL_CASES):
            check_case(name)
        for seed in FIXED_SEEDS:
            check_seed(seed)
    elif args.seed:
        for seed in args.seed:
            check_seed(seed)
    elif args.case:
        for name in args.case:
            if name not in FIXED_CASES and name not in SPECIAL_CASES:
                parser.error(f"no fixed case named {name!r}")
            check_case(name)
    else:
        end = time.monotonic() + args.minutes * 60
        seed = random.SystemRandom().randrange(10**9)
        while time.monotonic() < end:
            check_seed(seed)
            seed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
