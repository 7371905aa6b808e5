"""Polling for a condition, the one way every harness waits."""
import time


def wait_for(condition, timeout=15.0, what="condition", interval=0.05):
    """condition()'s first true value; looked at once more after the
    deadline, so a slow poll never fails a condition that holds by then."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)
