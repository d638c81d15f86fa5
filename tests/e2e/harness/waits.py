"""Waiting for a condition instead of sleeping: every wait polls until it comes true or its
time is up, and every time is stretched by MIRELO_E2E_TIMEOUT_SCALE for slow machines."""

import os
import time


def scaled(seconds):
    return seconds * float(os.environ.get("MIRELO_E2E_TIMEOUT_SCALE", "1"))


class WaitTimeout(AssertionError):
    """A condition did not come true in time; a test failure, not an error of the harness."""


# Called when a wait times out, each giving a few lines about the state of things for the
# failure to show: a wait that fails only on another machine then tells what it found there.
_reporters = []


def report_on_timeout(reporter):
    _reporters.append(reporter)


def stop_reporting(reporter):
    if reporter in _reporters:
        _reporters.remove(reporter)


def _state():
    lines = []
    for reporter in list(_reporters):
        try:
            lines.extend(reporter())
        except Exception as error:  # a report is a help, never a second failure
            lines.append(f"(no report: {error})")
    return "".join("\n  " + line for line in lines)


def wait_for(predicate, timeout=10.0, interval=0.1, message="condition"):
    """Polls predicate until it returns a true value, which is returned; raises WaitTimeout."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"timed out waiting for {message}{_state()}")
        time.sleep(interval)
