"""What the AT-SPI clients of the window's tests share: checks that count their failures,
and waits that dispatch AT-SPI events while they poll."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402

TIMEOUT = 90  # seconds: the machine may be busy compiling meanwhile

failures = 0


def fail(message):
    global failures
    failures += 1
    print(f"FAIL {message}")


def check(name, expected, actual):
    if expected == actual:
        print(f"ok   {name}")
    else:
        fail(f"{name}\n  expected: {expected!r}\n  actual:   {actual!r}")


def wait_for(what, condition, timeout=TIMEOUT):
    """Polls condition (dispatching AT-SPI events meanwhile) until it gives something;
    raises TimeoutError after timeout seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        try:
            value = condition()
        except GLib.GError:
            value = None  # the application is still coming up, or going
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(f"{what} within {timeout} s")
