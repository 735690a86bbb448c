"""Reads the window through AT-SPI, as a screen reader does, on the accessibility bus of the
session it runs in: window_accessibility_reader.py QUARVEL_EXECUTABLE

The window converts a FIFO given on its command line, so that the conversion ends only once
the reader listens: the bytes are written after the window is found in the tree. Checks the
frame and its caption, the names, the text area's text (whole, by line and by character,
offsets in characters: the label holds a two-byte UTF-8 character), the status strip's
announcement of the verdict, and an edit told as a change of the text. Exits 1 on a failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspi_checks import check, fail, wait_for  # noqa: E402
import atspi_checks  # noqa: E402

# 17 bytes 0 to 16 from the FIFO "dé.bin", and their listing as the text area holds it
# (with LF between lines).
INPUT = bytes(range(17))
LINES = [
    ";dé.bin_0:\n",
    "CDATA\t0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,_\n",
    "\t0x10",
]


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def tree(accessible, depth=0):
    """The tree as text, for a failure's message."""
    lines = [f"{'  ' * depth}[{accessible.getRoleName()}] {accessible.name!r}"]
    for child in accessible:
        if child is not None:
            lines.append(tree(child, depth + 1))
    return "\n".join(lines)


def find(root, name):
    return next((a for a in descendants(root) if a.name == name), None)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    fifo = os.path.join(work, "dé.bin")
    os.mkfifo(fifo)
    expected_status = f"Saved {work}/dé.bin.hex (108 bytes)"

    inserted = []  # (role, name, text, offset) of each text insertion told
    removed = []  # the same of each removal
    carets = []  # (name, offset) of each caret move told

    def on_insert(event):
        inserted.append((event.source.getRoleName(), event.source.name, event.any_data,
                         event.detail1))

    def on_remove(event):
        removed.append((event.source.getRoleName(), event.source.name, event.any_data,
                        event.detail1))

    def on_caret(event):
        carets.append((event.source.name, event.detail1))

    # Listening before the window starts: it asks which events are listened to as it starts.
    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    pyatspi.Registry.registerEventListener(on_remove, "object:text-changed:delete")
    pyatspi.Registry.registerEventListener(on_caret, "object:text-caret-moved")

    environment = dict(os.environ, HOME=work, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    window = subprocess.Popen([program, "dé.bin"], cwd=work, env=environment)
    try:
        def application():
            if window.poll() is not None:
                raise RuntimeError(f"quarvel ended with status {window.returncode}")
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.get_process_id() == window.pid and app.childCount:
                    return app
            return None

        app = wait_for("the application in the accessibility tree", application)
        frame = wait_for("the window in the tree",
                         lambda: find(app, "Quarvel converter") or None)
        print(tree(app))
        check("window role", "frame", frame.getRoleName())
        check("window is the application's child", True, frame.parent == app)

        memo = find(frame, "Listing")
        if memo is None:
            raise RuntimeError("no part named 'Listing'")
        check("text area role", "text", memo.getRoleName())
        check("text area description",
              "The hex listing of the file converted last, as saved beside it",
              memo.description)
        states = memo.getState()
        check("text area multi-line", True, states.contains(pyatspi.STATE_MULTI_LINE))
        status = find(frame, "Status")
        check("status strip", "status bar", status and status.getRoleName())
        # In the strip, named with what it says (the FIFO gave nothing yet).
        progress = wait_for("the progress named", lambda: next(
            (a for a in descendants(status) if a.getRoleName() == "progress bar"
             and a.name == "Waiting for data from dé.bin"), None))
        check("progress bar", "progress bar", progress.getRoleName())

        # The conversion ends once the FIFO has given its bytes and closed.
        def writer():
            try:
                return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                return None  # the window has not opened it yet

        descriptor = wait_for("the window reading the FIFO", writer)
        os.write(descriptor, INPUT)
        os.close(descriptor)

        def announced():
            return [text for role, name, text, offset in inserted if name == "Status"]

        check("announcement", [expected_status],
              wait_for("the verdict announced", announced))
        check("status text", expected_status, status.queryText().getText(0, -1))

        text = memo.queryText()
        check("text area editable after the conversion", True,
              memo.getState().contains(pyatspi.STATE_EDITABLE))
        wait_for("the whole listing shown", lambda: text.characterCount >= 104)
        check("character count", 104, text.characterCount)
        check("whole text", "".join(LINES), text.getText(0, -1))
        check("a range", "é.bin", text.getText(2, 7))
        line = pyatspi.TEXT_BOUNDARY_LINE_START
        check("line at offset 50", (LINES[1], 11, 99), tuple(text.getTextAtOffset(50, line)))
        check("line at offset 99", (LINES[2], 99, 104), tuple(text.getTextAtOffset(99, line)))
        check("line before offset 50", (LINES[0], 0, 11),
              tuple(text.getTextBeforeOffset(50, line)))
        check("line after offset 5", (LINES[1], 11, 99),
              tuple(text.getTextAfterOffset(5, line)))
        check("character at offset 2", ("é", 2, 3),
              tuple(text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_CHAR)))
        text.setCaretOffset(99)
        check("caret", 99, wait_for("the caret moved", lambda: text.caretOffset or None))
        wait_for("the caret move to 99 told", lambda: ("Listing", 99) in carets)
        text.addSelection(11, 16)
        check("selection", (11, 16), tuple(text.getSelection(0)))

        # The listing's appends were not told; an edit is, at its offset in characters.
        check("appends not told", [], [i for i in inserted if i[1] == "Listing"])
        memo.queryEditableText().insertText(8, "é!", 2)
        check("edit told", [("text", "Listing", "é!", 8)],
              wait_for("the edit told", lambda: [i for i in inserted if i[1] == "Listing"]))
        check("text after the edit", ";dé.bin_é!0:\n", text.getText(0, 13))
        memo.queryEditableText().deleteText(8, 10)
        check("removal told", [("text", "Listing", "é!", 8)],
              wait_for("the removal told", lambda: [r for r in removed if r[1] == "Listing"]))
        # Events come in order: an insertion told twice would be here by now.
        check("edit told once", 1, len([i for i in inserted if i[1] == "Listing"]))
        check("text after the removal", ";dé.bin_0:\n", text.getText(0, 11))
    except (TimeoutError, RuntimeError) as error:
        fail(error)
    finally:
        window.kill()
        window.wait()
        shutil.rmtree(work)
    print(f"{atspi_checks.failures} failed")
    return 1 if atspi_checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
