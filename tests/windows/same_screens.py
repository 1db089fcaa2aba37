#!/usr/bin/env python3
"""Cell by cell: the title, the map and the first help page of a sysop's local run, as wine's
console holds them (kultivax.exe played at the console of kultivax_console_screens, its screen
buffer read back) and as a terminal shows the Linux program's (played on a pseudo-terminal by
linux_screens, rendered by libvterm): the same characters in the same cells in the same colours
(of a blank, its background), the cursor in the same place. Both play the same game (one KULVA.DAT, made by the Linux program)
with the calendar held at one moment by libfaketime.
Usage: same_screens.py <Linux kultivax> <linux_screens> <kultivax.exe>
                       <kultivax_console_screens.exe> <example game directory>"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import same_files

LINES, COLUMNS = 25, 80
WAIT = 300  # seconds for the whole run under wine; reached only when something is broken
MOST_SHOWN = 12  # differences told for one screen
# The PC's sixteen colours by attribute value: blue 1, green 2, red 4, bright 8.
COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
           "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta",
           "yellow", "white"]


def faked_environment():
    return dict(os.environ, FAKETIME=same_files.MOMENT, FAKETIME_DONT_FAKE_MONOTONIC="1",
                LD_PRELOAD=same_files.faketime_library(), WINEDEBUG="-all")


def windows_path(path):
    """A path as wine's programs name it: its default drive Z: is the root of the file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def play_linux(helper, program, game, dump):
    done = subprocess.run([helper, program, game, dump], env=faked_environment(),
                          stdin=subprocess.DEVNULL, timeout=WAIT)
    return done.returncode


def play_windows(launcher, program, game, dump):
    """The launcher under wine at a console of its own on a pseudo-terminal of 80 by 25 that
    nobody types into (its keys go into the console's input); what wine draws there is read and
    dropped."""
    argv = ["wine", launcher, windows_path(program), windows_path(game), windows_path(dump)]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("wine", argv, faked_environment())
    try:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", LINES, COLUMNS, 0, 0))
        deadline = time.time() + WAIT
        while time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    os.read(fd, 65536)
                except OSError:
                    pass
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status)
        return None
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(fd)


def read_dump(path):
    """{screen name: (cursor, [[(character, attribute)] for each line])}, and the lines that say
    what failed, if any."""
    screens, failures = {}, []
    if not os.path.exists(path):
        return screens, ["failed: the player wrote no dump"]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = 0
    while at < len(lines):
        line = lines[at]
        if line.startswith("failed: "):
            failures.append(line)
            at += 1
        elif line.startswith("screen "):
            name = line[len("screen "):]
            cursor = tuple(int(n) for n in lines[at + 1].split()[1:])
            cells = []
            for row in lines[at + 2:at + 2 + LINES]:
                attributes, text = row.split("\t", 1)
                cells.append([(text[c], int(attributes[2 * c:2 * c + 2], 16))
                              for c in range(COLUMNS)])
            screens[name] = (cursor, cells)
            at += 2 + LINES
        else:
            at += 1
    return screens, failures


def colours(attribute):
    return "%s on %s" % (COLOURS[attribute & 0xF], COLOURS[attribute >> 4])


def shown(cells):
    return "\n".join("%2d|%s" % (n, "".join(ch for ch, _ in row)) for n, row in enumerate(cells))


def differences(name, linux, windows):
    """What differs between the two screens, as lines to print."""
    told = []
    (linux_cursor, linux_cells), (windows_cursor, windows_cells) = linux, windows
    count = 0
    for line in range(LINES):
        for column in range(COLUMNS):
            want, got = linux_cells[line][column], windows_cells[line][column]
            # A blank shows its background alone.
            mask = 0xF0 if want[0] == " " else 0xFF
            if want[0] != got[0] or want[1] & mask != got[1] & mask:
                count += 1
                if count <= MOST_SHOWN:
                    told.append("%s: line %d, column %d: the terminal shows %r in %s, the console "
                                "%r in %s" % (name, line, column, want[0], colours(want[1]),
                                              got[0], colours(got[1])))
    if count:
        told.append("%s: %d cells differ; the terminal shows:\n%s\nthe console shows:\n%s"
                    % (name, count, shown(linux_cells), shown(windows_cells)))
    if linux_cursor != windows_cursor:
        told.append("%s: the cursor stands at %s on the terminal, at %s on the console"
                    % (name, linux_cursor, windows_cursor))
    return told


def main():
    linux, helper, windows, launcher, examples = [os.path.abspath(p) for p in sys.argv[1:6]]
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "made")
        shutil.copytree(examples, made)
        same_files.run(linux, made, wine=False)  # the game both play, walls and all
        dumps = {}
        for side in ("linux", "windows"):
            game = os.path.join(scratch, side)
            shutil.copytree(made, game)
            dumps[side] = os.path.join(scratch, side + ".dump")
        linux_code = play_linux(helper, linux, os.path.join(scratch, "linux"), dumps["linux"])
        windows_code = play_windows(launcher, windows, os.path.join(scratch, "windows"),
                                    dumps["windows"])
        linux_screens, linux_failures = read_dump(dumps["linux"])
        windows_screens, windows_failures = read_dump(dumps["windows"])
        if linux_code != 0 or windows_code != 0 or linux_failures or windows_failures:
            for side, code, failures, screens in (
                    ("linux", linux_code, linux_failures, linux_screens),
                    ("windows", windows_code, windows_failures, windows_screens)):
                print("the %s run ended with %r" % (side, code))
                print("\n".join(failures))
                if "as it stood" in screens:
                    print(shown(screens["as it stood"][1]))
            raise SystemExit(1)
        told = []
        for name, linux_screen in linux_screens.items():
            if name not in windows_screens:
                told.append("%s: not on the console" % name)
                continue
            told += differences(name, linux_screen, windows_screens[name])
        if told or not linux_screens:
            print("\n".join(told) or "no screens were read")
            raise SystemExit(1)
        for name, (_, cells) in linux_screens.items():
            inks = {attribute for row in cells for ch, attribute in row if ch != " "}
            print("%s: %d cells (in %d colours) and the cursor the same on wine's console and the "
                  "Linux terminal" % (name, LINES * COLUMNS, len(inks)))


if __name__ == "__main__":
    main()
