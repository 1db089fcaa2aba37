#!/usr/bin/env python3
"""A whole local run of kultivax.exe under wine's console, driven from a pseudo-terminal: the
title, a deposit, the map, quit, and the game saved. Usage: local_run.py <kultivax.exe> <game dir>
(a copy of a game directory whose game is made already; the run plays in it)."""
import os
import pty
import select
import signal
import struct
import sys
import time

WAIT = 60  # seconds; reached only when something is broken (wine's first start is slow)
BOARD_AT = 20  # the first square in KULVA.DAT: 15 rows of 41 squares, a flags and an owner word
CELL_WALL = 0x04


def free_square(game):
    """The first square of the stored game that is no wall and has no owner: the game's walls are
    drawn at random when it is made, so a fixed square may be a wall."""
    with open(os.path.join(game, "KULVA.DAT"), "rb") as f:
        data = f.read()
    for row in range(15):
        for col in range(41):
            flags, owner = struct.unpack_from("<Hh", data, BOARD_AT + (row * 41 + col) * 4)
            if not flags & CELL_WALL and owner == -1:
                return row, col
    raise SystemExit("the stored game has no free square")


def main():
    program, game = os.path.abspath(sys.argv[1]), sys.argv[2]
    row, col = free_square(game)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(game)
        os.environ["WINEDEBUG"] = "-all"
        os.execvp("wine", ["wine", program, "/SYSOP"])
    seen = b""

    def read_until(text):
        nonlocal seen
        deadline = time.time() + WAIT
        while text.encode("latin1") not in seen:
            left = deadline - time.time()
            if left <= 0:
                raise SystemExit("no %r on the console; it shows:\n%r" % (text, seen[-2000:]))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    seen += os.read(fd, 65536)
                except OSError:
                    raise SystemExit("the console closed before %r:\n%r" % (text, seen[-2000:]))

    def answer(prompt, keys):
        read_until(prompt)
        os.write(fd, keys.encode("latin1"))

    try:
        answer("key to continue...", " ")  # the title
        answer("Enter option? (CDFHMQRSVW!?) ", "d")
        answer("Enter ROW? (0..14) ", "%d\r" % row)
        answer("Enter COLUMN? (0..40) ", "%d\r" % col)
        answer("Enter option? (CDFHMQRSVW!?) ", "Q")
        answer("Return to BBS? (Yes,[No]) ", "y")
        answer("key to continue...", " ")  # the farewell; the sysop's menu comes back once more
        answer("Enter option? (CDFHMQRSVW!?) ", "Q")
        answer("Return to BBS? (Yes,[No]) ", "y")
        answer("key to continue...", " ")
        deadline = time.time() + WAIT
        status = None
        while status is None and time.time() < deadline:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = os.waitstatus_to_exitcode(code)
            else:
                time.sleep(0.1)
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if status != 0:
        raise SystemExit("the door ended with %r" % status)
    # The map showed the sysop's germ where he put it, in his letter.
    if b"A" not in seen:
        raise SystemExit("no germ on the map")
    with open(os.path.join(game, "KULVA.DAT"), "rb") as f:
        data = f.read()
    if len(data) != 4100:
        raise SystemExit("KULVA.DAT holds %d bytes" % len(data))
    owner = struct.unpack_from("<h", data, BOARD_AT + (row * 41 + col) * 4 + 2)[0]
    if owner != 0:
        raise SystemExit("row %d, column %d is not the sysop's germ (owner %d)" % (row, col, owner))
    print("a local run under wine's console: title, deposit, map, quit, game saved")


if __name__ == "__main__":
    main()
