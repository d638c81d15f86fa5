"""Waiting for a condition instead of sleeping: every wait polls until it comes true or its
time is up, and every time is stretched by MIRELO_E2E_TIMEOUT_SCALE for slow machines."""

import os
import time


def scaled(seconds):
    return seconds * float(os.environ.get("MIRELO_E2E_TIMEOUT_SCALE", "1"))


class WaitTimeout(AssertionError):
    """A condition did not come true in time; a test failure, not an error of the harness."""


def wait_for(predicate, timeout=10.0, interval=0.1, message="condition"):
    """Polls predicate until it returns a true value, which is returned; raises WaitTimeout."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"timed out waiting for {message}")
        time.sleep(interval)
