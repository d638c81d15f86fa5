#!/usr/bin/env python3
"""Runs the end-to-end tests: every tests/e2e/test_*.py, in one shared session.

    tests/e2e/run_e2e.py [-k SUBSTRING] [TEST_NAME ...]

TEST_NAME is a unittest name such as test_startup or test_startup.StartupTest.test_runs.
The build folder and program come from MIRELO_BUILD_DIR / MIRELO_EXE (see the docstring of
harness/__init__.py).
The last line of output is "N passed, N failed" (with ", N skipped" when tests were skipped);
the exit status is 0 only when no test failed and at least one ran.
"""
import argparse
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from harness import paths, session  # noqa: E402  (needs the path above)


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


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-k", dest="substring", help="only tests whose id contains this")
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
    suite = unittest.TestSuite(tests)

    print(f"program: {paths.exe_path()}", flush=True)
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=CountingResult)
    try:
        result = runner.run(suite)
    finally:
        session.close_current()

    failed = len(result.failed_ids)
    line = f"{result.passed} passed, {failed} failed"
    if result.skipped:
        line += f", {len(result.skipped)} skipped"
    print(line)
    if failed or result.testsRun == 0:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
