#!/usr/bin/env python3
"""Runs the end-to-end tests: every tests/e2e/test_*.py, its modules side by side.

    tests/e2e/run_e2e.py [-k SUBSTRING] [-j JOBS] [TEST_NAME ...]

TEST_NAME is a unittest name such as test_startup or test_startup.StartupTest.test_runs.
The build folder and program come from MIRELO_BUILD_DIR / MIRELO_EXE (see the docstring of
harness/__init__.py).

Tests of one module run here, in this process, with their output as it comes. Tests of several
modules run in one process per module, JOBS at once (-j, else MIRELO_E2E_JOBS, else half the
processors this process may use, at least two): each in its own display, Wine prefix (a copy of
the build folder's, made once per slot and kept) and so its own save folder, with its failure
pictures and desktop log in a folder of its own under the artifacts folder. The output of each
module is shown whole once it has ended, headed by its name and its time; the longest modules
of the last run start first.

The last line of output is "N passed, N failed" (with ", N skipped" when tests were skipped);
the exit status is 0 only when no test failed and at least one ran.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from harness import paths, processes, session  # noqa: E402  (needs the path above)

# Set for a process that runs one module of a side-by-side run: where its counts go.
RESULT_ENV = "MIRELO_E2E_RESULT"
JOBS_ENV = "MIRELO_E2E_JOBS"
# The modules' times of the last run, longest first next time.
DURATIONS_NAME = "e2e-durations.json"
SLOT_PREFIX_NAME = "wineprefix-e2e-{slot}"
MODULE_OUTPUT_NAME = "output.log"
POLL_SECONDS = 0.2


class CountingResult(unittest.TextTestResult):
    """Counts tests, not failures: a test whose several subtests fail counts as one failure."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0
        self.failed_ids = set()

    def _failed(self, test):
        self.failed_ids.add(getattr(test, "test_case", test).id())

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._failed(test)

    def addError(self, test, err):
        super().addError(test, err)
        self._failed(test)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self._failed(test)

    def addUnexpectedSuccess(self, test):
        super().addUnexpectedSuccess(test)
        self._failed(test)


def iterate(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from iterate(item)
        else:
            yield item


def closing_line(passed, failed, skipped):
    line = f"{passed} passed, {failed} failed"
    if skipped:
        line += f", {skipped} skipped"
    return line


def module_of(test):
    return test.id().split(".", 1)[0]


def run_here(tests):
    """Runs the tests in this process; returns (passed, failed, skipped, ran)."""
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=CountingResult)
    try:
        result = runner.run(unittest.TestSuite(tests))
    finally:
        session.close_current()
    return result.passed, len(result.failed_ids), len(result.skipped), result.testsRun


def default_jobs():
    if os.environ.get(JOBS_ENV):
        return int(os.environ[JOBS_ENV])
    return max(2, len(os.sched_getaffinity(0)) // 2)


class ModuleRun:
    """One module's tests in a process of their own, with a slot's prefix."""

    def __init__(self, module, tests, slot, template):
        self.module, self.tests, self.slot = module, tests, slot
        self.folder = paths.artifacts_dir() / module
        self.folder.mkdir(parents=True, exist_ok=True)
        self.result_path = self.folder / "result.json"
        self.result_path.unlink(missing_ok=True)
        env = dict(os.environ)
        env.update({
            "MIRELO_E2E_PREFIX": str(paths.build_dir() / SLOT_PREFIX_NAME.format(slot=slot)),
            "MIRELO_E2E_TEMPLATE": str(template),
            "MIRELO_E2E_ARTIFACTS": str(self.folder),
            RESULT_ENV: str(self.result_path),
            # Its output and its errors in the order they came.
            "PYTHONUNBUFFERED": "1",
        })
        self.output = open(self.folder / MODULE_OUTPUT_NAME, "wb+")
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [sys.executable, str(Path(__file__).resolve()), *[t.id() for t in tests]],
            env=env, stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT)
        self.seconds = None
        self.stopped = False

    def finished(self):
        if self.process.poll() is None:
            return False
        self.seconds = time.monotonic() - self.started
        return True

    def counts(self):
        """(passed, failed, skipped, ran); every test counts as failed when the process left no
        counts (it died, or its session would not start)."""
        try:
            counts = json.loads(self.result_path.read_text())
            return counts["passed"], counts["failed"], counts["skipped"], counts["ran"]
        except (OSError, ValueError, KeyError):
            return 0, len(self.tests), 0, 0

    def report(self):
        self.output.seek(0)
        text = self.output.read().decode(errors="replace")
        self.output.close()
        passed, failed, skipped, _ = self.counts()
        outcome = "stopped" if self.stopped else closing_line(passed, failed, skipped)
        head = (f"== {self.module}: {outcome} in {self.seconds:.0f} s (slot {self.slot}; "
                f"artifacts in {self.folder})")
        return f"{head}\n{text.rstrip()}\n"

    def stop(self):
        # The harness in that process stops what it started when told to end.
        processes.stop(self.process, timeout=60)
        self.seconds = time.monotonic() - self.started
        self.stopped = True


def load_durations(path):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError):
        return {}


def run_side_by_side(groups, jobs):
    """Runs each module's tests in a process of its own, `jobs` at once; returns (passed,
    failed, skipped, ran)."""
    # Every slot's prefix is a copy of this one, made once.
    template = paths.prefix_dir()
    if not session.prefix_is_ready(template):
        session.Session(prefix=template).close()
    durations_path = paths.build_dir() / DURATIONS_NAME
    durations = load_durations(durations_path)
    # Longest first, so that the last to start are short; modules not timed yet lead.
    waiting = sorted(groups.items(), key=lambda item: -durations.get(item[0], float("inf")))
    jobs = max(1, min(jobs, len(waiting)))
    print(f"{len(waiting)} modules, {jobs} at once", flush=True)
    started = time.monotonic()
    free_slots = list(range(1, jobs + 1))
    running = []
    totals = [0, 0, 0, 0]
    stop_now = []

    def on_signal(signum, _frame):
        stop_now.append(signum)

    previous = {sig: signal.signal(sig, on_signal)
                for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    try:
        while (waiting or running) and not stop_now:
            while waiting and free_slots:
                module, tests = waiting.pop(0)
                running.append(ModuleRun(module, tests, free_slots.pop(0), template))
            time.sleep(POLL_SECONDS)
            for run in [r for r in running if r.finished()]:
                running.remove(run)
                free_slots.append(run.slot)
                durations[run.module] = round(run.seconds, 1)
                print(run.report(), flush=True)
                totals = [a + b for a, b in zip(totals, run.counts())]
    finally:
        # Told to end (or failing here): the modules still running are stopped, and what they
        # showed so far is shown.
        for run in running:
            run.stop()
            print(run.report(), flush=True)
        for sig, handler in previous.items():
            signal.signal(sig, handler)
    if stop_now:
        # Leave with the conventional status of death by that signal.
        os.kill(os.getpid(), stop_now[0])
    durations_path.write_text(json.dumps(durations, indent=1, sort_keys=True))
    print(f"{len(groups)} modules in {time.monotonic() - started:.0f} s", flush=True)
    return tuple(totals)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-k", dest="substring", help="only tests whose id contains this")
    parser.add_argument("-j", dest="jobs", type=int, default=None,
                        help=f"modules at once (default: ${JOBS_ENV}, else half the processors, "
                             "at least two)")
    parser.add_argument("names", nargs="*", help="test modules, classes or methods")
    args = parser.parse_args(argv)

    loader = unittest.TestLoader()
    if args.names:
        suite = loader.loadTestsFromNames(args.names)
    else:
        suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    tests = list(iterate(suite))
    broken = [t for t in tests if isinstance(t, unittest.loader._FailedTest)]
    if args.substring:
        tests = [t for t in tests if args.substring in t.id() or t in broken]

    result_path = os.environ.get(RESULT_ENV)
    groups = {}
    for test in tests:
        if test not in broken:
            groups.setdefault(module_of(test), []).append(test)
    if result_path is None:
        print(f"program: {paths.exe_path()}", flush=True)
    if result_path is not None or len(groups) <= 1:
        passed, failed, skipped, ran = run_here(tests)
        if result_path is not None:
            Path(result_path).write_text(json.dumps(
                {"passed": passed, "failed": failed, "skipped": skipped, "ran": ran}))
    else:
        # A module that cannot be imported fails here, with its error.
        counts = run_here(broken) if broken else (0, 0, 0, 0)
        counts = [a + b for a, b in
                  zip(counts, run_side_by_side(groups, args.jobs or default_jobs()))]
        passed, failed, skipped, ran = counts
    print(closing_line(passed, failed, skipped))
    if failed or ran == 0:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
