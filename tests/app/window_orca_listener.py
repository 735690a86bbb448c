"""Runs Orca against the window and reads what it speaks from its debug log, on the
accessibility bus of the session it runs in: window_orca_listener.py QUARVEL_EXECUTABLE

Each case starts the program on files given on its command line and checks Orca's
"SPEECH OUTPUT" lines: every verdict (saved, could not convert, cancelled, the summary of
several files) spoken once, without the focus on the strip; and, asked with Orca's "present
status bar" command (Insert+KP_Enter twice, pressed with xdotool), the strip found and the
progress it holds while a FIFO waits for data, and the strip with its verdict after it.
Exits 1 on a failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspi_checks import check, fail, wait_for  # noqa: E402
import atspi_checks  # noqa: E402


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


class Orca:
    """Orca, speaking into its debug log only."""

    # Orca itself, with its debug log written a line at a time: as a file, the log would
    # reach the disk only in blocks of some kilobytes, and an utterance would be read late.
    LINE_BUFFERED = """
import builtins, runpy, sys
plain_open = builtins.open
def open(file, mode="r", buffering=-1, *args, **kwargs):
    if "w" in mode and buffering == -1:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)
builtins.open = open
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""

    def __init__(self, work, environment):
        self.log = os.path.join(work, "orca.log")
        prefs = os.path.join(work, "orca-prefs")
        os.makedirs(prefs)
        self.process = subprocess.Popen(
            [sys.executable, "-c", self.LINE_BUFFERED, shutil.which("orca"), "--replace", "-u",
             prefs, "--debug-file", self.log],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("Orca to start", lambda: self.logged("registering listener for: window:destroy"))

    def logged(self, text):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return text in log.read()
        except FileNotFoundError:
            return False

    def spoken(self):
        """Every utterance so far."""
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return re.findall(r"SPEECH OUTPUT: '(.*?)'", log.read())

    def times_spoken(self, text):
        return sum(text in line for line in self.spoken())

    def wait_spoken(self, what, text, since=0):
        """The utterances after the first `since` once one of them holds text."""
        try:
            return wait_for(what, lambda: [u for u in self.spoken()[since:] if text in u]
                            and self.spoken()[since:])
        except TimeoutError as timeout:
            fail(f"{timeout}; spoken since:\n  " + "\n  ".join(self.spoken()[since:]))
            return []

    def present_status_bar(self):
        """Orca+KP_Enter pressed twice (once: the title)."""
        subprocess.run(["xdotool", "keydown", "Insert", "key", "KP_Enter", "KP_Enter",
                        "keyup", "Insert"], check=True)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class WindowManager:
    """openbox: it activates a window as it opens, which is when Orca takes it up."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", "/dev/null"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def managing():
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                   capture_output=True, text=True)
            return "window" in check.stdout
        wait_for("the window manager", managing)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Window:
    """The program, converting the files given."""

    def __init__(self, program, files, work, environment):
        self.process = subprocess.Popen([program, *files], cwd=work, env=environment)
        self.frame = wait_for("the window in the accessibility tree", self.find_frame)

    def find_frame(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"quarvel ended with status {self.process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                for child in app:
                    if child is not None and child.name == "Quarvel converter":
                        return child
        return None

    def press(self, role, name):
        """Presses a button, as a screen reader's user does, wherever the focus is."""
        def button():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.process.pid:
                    for part in descendants(app):
                        if part.getRoleName() == role and part.name == name and \
                                part.getState().contains(pyatspi.STATE_SHOWING):
                            return part
            return None
        found = wait_for(f"{name} to press", button)
        found.queryAction().doAction(0)

    def close(self):
        self.process.kill()
        self.process.wait()


def write_fifo(path, data):
    def writer():
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None  # the window has not opened it yet
    descriptor = wait_for(f"the window reading {path}", writer)
    os.write(descriptor, data)
    os.close(descriptor)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    environment = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                       XDG_DATA_HOME=os.path.join(work, "data"),
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    window_manager = WindowManager()
    orca = Orca(work, environment)
    windows = []
    try:
        # A FIFO that waits for data: the strip and its progress asked for meanwhile; the
        # verdict once its 17 bytes came.
        fifo = os.path.join(work, "stream.bin")
        os.mkfifo(fifo)
        windows.append(Window(program, ["stream.bin"], work, environment))
        orca.wait_spoken("the window's title", "Quarvel converter")
        since = len(orca.spoken())
        orca.present_status_bar()
        spoken = orca.wait_spoken("the progress on request", "Waiting for data from stream.bin",
                                  since)
        check("status bar found while converting", True,
              any("statusbar" in u.lower() for u in spoken))
        check("status bar not missing", False, any("not found" in u.lower() for u in spoken))

        saved = f"Saved {work}/stream.bin.hex (112 bytes)"
        write_fifo(fifo, bytes(range(17)))
        orca.wait_spoken("the saved verdict", saved)
        saved_told = orca.times_spoken(saved)

        since = len(orca.spoken())
        orca.present_status_bar()
        spoken = orca.wait_spoken("the strip on request after the conversion", saved, since)
        check("status bar found after converting", True,
              any("statusbar" in u.lower() for u in spoken))
        windows[-1].close()

        # Cancelled from its button while a FIFO waits, once Orca has taken up the window (a
        # verdict of a window it has not taken up yet is not its to speak).
        os.mkfifo(os.path.join(work, "never.bin"))
        since = len(orca.spoken())
        windows.append(Window(program, ["never.bin"], work, environment))
        orca.wait_spoken("the second window's focus", "Listing read only text", since)
        windows[-1].press("push button", "Cancel")
        cancelled = "Cancelled: nothing saved"
        orca.wait_spoken("the cancelled verdict", cancelled)
        windows[-1].close()

        # A file that is not there: the verdict behind the error box.
        missing = os.path.join(work, "missing.bin")
        windows.append(Window(program, [missing], work, environment))
        failed = f"Could not convert {missing}: File not found."
        orca.wait_spoken("the failed verdict", failed)
        windows[-1].press("push button", "OK")
        windows[-1].close()

        # Two files, one missing: the summary once the error box is closed.
        with open(os.path.join(work, "small.bin"), "wb") as small:
            small.write(b"abc")
        windows.append(Window(program, ["small.bin", "gone.bin"], work, environment))
        windows[-1].press("push button", "OK")
        summary = "1 of 2 saved; not converted: gone.bin (File not found)"
        orca.wait_spoken("the summary", summary)
        windows[-1].close()

        check(f"spoken once: {saved}", 1, saved_told)
        for verdict in (cancelled, failed, summary):
            check(f"spoken once: {verdict}", 1, orca.times_spoken(verdict))
    except (TimeoutError, RuntimeError) as error:
        fail(f"{error}; spoken:\n  " + "\n  ".join(orca.spoken()))
    finally:
        for window in windows:
            if window.process.poll() is None:
                window.close()
        orca.stop()
        window_manager.stop()
        if atspi_checks.failures:
            shutil.copy(orca.log, os.path.join(tempfile.gettempdir(), "quarvel-orca.log"))
            print(f"Orca's log: {tempfile.gettempdir()}/quarvel-orca.log")
        shutil.rmtree(work)
    print(f"{atspi_checks.failures} failed")
    return 1 if atspi_checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
