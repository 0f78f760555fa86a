#!/usr/bin/env python3
"""Drives a plug-in host's editor window on an X display without a window manager, as a user would:

    drive.py [--rounds N] [--title TITLE] [--screenshot FILE.png] -- HOST_COMMAND... MODULE

Each round checks that the display has none of a window manager's atoms, starts the host command, waits
for its top-level window (named TITLE), checks that it is 800 x 480 and drawn, clicks the "LISSA" tab and
sees it lit in place of the "RMS" tab, then closes the window as a window manager's close button does (a
WM_DELETE_WINDOW message) and requires the host to exit with status 0 and no X error. Each round holds
its own connection to the display, so that the display forgets every atom between rounds (a virtual
display resets when its last client leaves). The display is the one DISPLAY names; any host that shows
the editor in a top-level X window serves, a Windows host under Wine too.

Prints one line per failed round and a last line with the count of clean rounds and the time taken; the
exit status is 0 only if every round was clean. The host's output goes to the standard error stream of
the failing round only.
"""
import argparse
import array
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, display as xdisplay, error, protocol
from Xlib.ext import xtest

EDITOR_SIZE = (800, 480)
# A window manager defines these; a display that has them is not the display this check is about.
WINDOW_MANAGER_ATOMS = ("WM_PROTOCOLS", "WM_STATE", "_NET_WM_STATE")
# The tabs' bounds in the editor (x, y, width, height): the default display mode lights "RMS".
RMS_TAB = (252, 10, 44, 24)
LISSA_TAB = (348, 10, 52, 24)
# A lit tab writes its text in the accent blue (0x378add), an unlit one in a dim grey-blue (0x4a6070):
# only the lit text, even where its edges fade into the dark panel, has pixels far bluer than red.
LIT_BLUE_OVER_RED = 60
LIT_TAB_MIN_PIXELS = 12
# A drawn editor shows its panel's many colours; a blank window shows one or two.
DRAWN_MIN_COLOURS = 64
WAIT_SECONDS = 20
POLL_SECONDS = 0.05


class RoundFailed(Exception):
    pass


def wait_for(what, probe, host=None):
    """Polls probe until it returns something true, or fails after WAIT_SECONDS or once the host has
    exited. An X error in probe (a window that went away) counts as not yet."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        if host is not None and host.poll() is not None:
            raise RoundFailed(f"the host exited with status {host.returncode} before the {what}")
        try:
            result = probe()
        except error.XError:
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise RoundFailed(f"no {what} within {WAIT_SECONDS} s")
        time.sleep(POLL_SECONDS)


def top_level_window(conn, title):
    for window in conn.screen().root.query_tree().children:
        try:
            attributes = window.get_attributes()
            if attributes.map_state == X.IsViewable and window.get_wm_name() == title:
                return window
        except Exception:  # a window that went away while we looked
            continue
    return None


def origin_of(conn, window):
    translated = window.translate_coords(conn.screen().root, 0, 0)
    return -translated.x, -translated.y


class Snapshot:
    """The window's pixels as the screen shows them, its children's included."""

    def __init__(self, conn, window, size):
        x, y = origin_of(conn, window)
        self.width, self.height = size
        # A 24-bit TrueColor screen keeps each pixel in 4 bytes: blue, green, red, unused.
        self.data = conn.screen().root.get_image(x, y, self.width, self.height, X.ZPixmap, 0x00FFFFFF).data

    def row(self, y, x=0, width=None):
        start = (y * self.width + x) * 4
        return self.data[start:start + (width or self.width) * 4]

    def colour_count(self):
        return len(set(array.array("I", self.data)))

    def lit(self, bounds):
        x, y, width, height = bounds
        accent_pixels = 0
        for row in (self.row(line, x, width) for line in range(y, y + height)):
            accent_pixels += sum(blue - red > LIT_BLUE_OVER_RED for blue, red in zip(row[0::4], row[2::4]))
        return accent_pixels >= LIT_TAB_MIN_PIXELS

    def write_png(self, path):
        def rgb(row):
            line = bytearray(self.width * 3)
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            return b"\x00" + bytes(line)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        pixels = zlib.compress(b"".join(rgb(self.row(y)) for y in range(self.height)))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))


def click(conn, window, bounds):
    x, y = origin_of(conn, window)
    bx, by, width, height = bounds
    xtest.fake_input(conn, X.MotionNotify, x=x + bx + width // 2, y=y + by + height // 2)
    xtest.fake_input(conn, X.ButtonPress, 1)
    xtest.fake_input(conn, X.ButtonRelease, 1)
    conn.sync()


def close_as_window_manager_does(conn, window):
    protocols = conn.intern_atom("WM_PROTOCOLS")
    delete_window = conn.intern_atom("WM_DELETE_WINDOW")
    message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                           data=(32, [delete_window, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    conn.sync()


def wait_until_drawn(conn, window, host):
    def drawn():
        snapshot = Snapshot(conn, window, EDITOR_SIZE)
        return snapshot if snapshot.colour_count() >= DRAWN_MIN_COLOURS and snapshot.lit(RMS_TAB) else None

    return wait_for("drawn editor (its panel's colours and the lit \"RMS\" tab)", drawn, host)


def connect():
    """A new connection; a virtual display that is resetting after its last client left refuses it."""
    def attempt():
        try:
            return xdisplay.Display()
        except (error.ConnectionClosedError, error.DisplayConnectionError):
            return None

    return wait_for("connection to the display", attempt)


def one_round(host_command, title, screenshot):
    conn = connect()
    try:
        present = [name for name in WINDOW_MANAGER_ATOMS if conn.get_atom(name, only_if_exists=True) != X.NONE]
        if present:
            raise RoundFailed(f"the display has a window manager's atoms ({', '.join(present)})")

        with tempfile.TemporaryFile() as output:
            host = subprocess.Popen(host_command, stdout=output, stderr=subprocess.STDOUT)
            try:
                try:
                    exercise_editor(conn, host, title, screenshot)
                except error.XError as x_error:
                    raise RoundFailed(f"the host's window went away ({type(x_error).__name__}), "
                                      f"the host {exit_of(host)}")
                try:
                    status = host.wait(WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    raise RoundFailed(f"the host did not exit within {WAIT_SECONDS} s of the close")
                if status != 0:
                    raise RoundFailed(f"the host ended with status {status}")
                if b"X Error" in host_output(output):
                    raise RoundFailed("the host reported an X error")
            except RoundFailed as failure:
                raise RoundFailed(f"{failure}; the host's output:\n{host_output(output).decode(errors='replace')}")
            finally:
                if host.poll() is None:
                    host.kill()
                    host.wait()
    finally:
        conn.close()


def exit_of(host):
    try:
        return f"exited with status {host.wait(WAIT_SECONDS)}"
    except subprocess.TimeoutExpired:
        return "still running"


def host_output(output):
    output.seek(0)
    return output.read()


def exercise_editor(conn, host, title, screenshot):
    window = wait_for(f"window named \"{title}\"", lambda: top_level_window(conn, title), host)
    geometry = window.get_geometry()
    if (geometry.width, geometry.height) != EDITOR_SIZE:
        raise RoundFailed(f"the window is {geometry.width} x {geometry.height}, not {EDITOR_SIZE[0]} x {EDITOR_SIZE[1]}")

    before = wait_until_drawn(conn, window, host)
    if before.lit(LISSA_TAB):
        raise RoundFailed("the \"LISSA\" tab is lit before it was clicked")

    click(conn, window, LISSA_TAB)

    def switched():
        snapshot = Snapshot(conn, window, EDITOR_SIZE)
        return snapshot if snapshot.lit(LISSA_TAB) and not snapshot.lit(RMS_TAB) else None

    after = wait_for("lit \"LISSA\" tab (and unlit \"RMS\" tab) after the click", switched, host)
    if screenshot:
        after.write_png(screenshot)

    close_as_window_manager_does(conn, window)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--title", default="Editor", help="the host's window name (editorhost's is \"Editor\")")
    parser.add_argument("--screenshot", help="write the editor as the last round saw it, tab clicked, to this PNG")
    parser.add_argument("host_command", nargs="+", help="the host command, the module's path last")
    arguments = parser.parse_args()

    start = time.monotonic()
    clean = 0
    for number in range(1, arguments.rounds + 1):
        try:
            one_round(arguments.host_command, arguments.title, arguments.screenshot)
            clean += 1
        except RoundFailed as failure:
            print(f"round {number}: {failure}", file=sys.stderr)
    elapsed = time.monotonic() - start
    print(f"{clean} of {arguments.rounds} rounds clean in {elapsed:.1f} s")
    return 0 if clean == arguments.rounds else 1


if __name__ == "__main__":
    sys.exit(main())
