#!/usr/bin/env python3
"""Byte for byte: for a set of games (none yet, a full board, 27 players, a game past its turn
limit), the nightly event ("/REPORT /UPDATE") of kultivax.exe under wine writes the same files
(KULVA.DAT, the bulletins, the web pages, the log) as the Linux program from the same start. Both
run with the calendar held at one moment by libfaketime (the monotonic clock left alone), so the
draws seeded from it, the dates and the times are the same.
Usage: same_files.py <Linux kultivax> <kultivax.exe> <example game directory>"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MOMENT = "2026-12-26 03:00:00"
ROWS, COLS, SLOTS = 15, 41, 27
BOARD_AT = 20
PLAYERS_AT = BOARD_AT + ROWS * COLS * 4
PLAYER_SIZE = 60
SLOT_TAKEN = 0x4000


def faketime_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not found:
        raise SystemExit("libfaketime is missing (the faketime package)")
    return found[0]


def run(command, directory, wine):
    env = dict(os.environ, FAKETIME=MOMENT, FAKETIME_DONT_FAKE_MONOTONIC="1",
               LD_PRELOAD=faketime_library(), WINEDEBUG="-all")
    argv = (["wine"] if wine else []) + [command, "/REPORT", "/UPDATE"]
    done = subprocess.run(argv, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if done.returncode != 0:
        raise SystemExit("%s ended with %d: %s" % (argv, done.returncode, done.stderr[-500:]))
    return done.stdout


def config(options, turn_limit):
    lines = ["Same Files BBS", "Mira Koskinen", "NONE", "0", "CALLINFO.BBS", "KULVARPT",
             "KULVAWIN", "ORVANDE.BYE", "3", "30", options, "5 3 4 0 150", str(turn_limit), "0"]
    return ("\r\n".join(lines) + "\r\n").encode()


def game(players, owner_of, turn):
    """KULVA.DAT of game 4 at `turn`: `players` names, `owner_of(row, col)` the board's owners."""
    header = struct.pack("<fhhh", 0.71, 4, turn, len(players))
    header += struct.pack("<hBB", 2026, 25, 12) + bytes([5, 0, 0, 0]) + struct.pack("<h", 150)
    board = b""
    totals = [0] * SLOTS
    for row in range(ROWS):
        for col in range(COLS):
            owner = owner_of(row, col)
            flags = 0x04 if owner == -2 else 0
            owner = -1 if owner == -2 else owner
            if owner >= 0:
                totals[owner] += 1
            board += struct.pack("<Hh", flags, owner)
    table = b""
    for slot in range(SLOTS):
        if slot < len(players):
            name = players[slot].encode().ljust(32, b"\0")
            table += name + b"25-Dec-2026\0" + struct.pack(
                "<hhhhhhhH", totals[slot], 15 - min(totals[slot], 15), totals[slot], 3, 5, 4, 3,
                SLOT_TAKEN)
        else:
            table += bytes(32) + bytes(12) + struct.pack("<hhhhhhhH", 0, 0, 0, 0, 0, 0, 0, 0)
    data = header + board + table
    assert len(data) == 4100
    return data


def names(count):
    return ["Player %02d" % n for n in range(count)]


def games():
    full = lambda row, col: -2 if (row * COLS + col) % 37 == 0 else (row * COLS + col) % SLOTS
    scattered = lambda row, col: (row + col) % SLOTS if (row * 7 + col) % 11 == 0 else -1
    few = lambda row, col: (col % 3) if row == 7 and col < 9 else -1
    yield "no game yet", config("7F", 30), None
    yield "a full board", config("7F", 30), game(names(SLOTS), full, 12)
    yield "27 players", config("7F", 30), game(names(SLOTS), scattered, 3)
    yield "past its turn limit", config("7F", 5), game(names(3), few, 9)


def files_of(directory):
    found = {}
    for root, _, names_here in os.walk(directory):
        for name in names_here:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, directory)] = f.read()
    return found


def main():
    linux, windows, examples = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for what, cfg, data in games():
            directories = []
            for side in ("linux", "windows"):
                directory = os.path.join(scratch, what.replace(" ", "-"), side)
                shutil.copytree(examples, directory)
                with open(os.path.join(directory, "KULVA.CFG"), "wb") as f:
                    f.write(cfg)
                if data is not None:
                    with open(os.path.join(directory, "KULVA.DAT"), "wb") as f:
                        f.write(data)
                directories.append(directory)
            run(os.path.abspath(linux), directories[0], wine=False)
            run(windows, directories[1], wine=True)
            linux_files, windows_files = files_of(directories[0]), files_of(directories[1])
            if linux_files.keys() != windows_files.keys():
                print("%s: other files: %s" % (what, sorted(linux_files.keys() ^ windows_files.keys())))
                failed = True
            for name in sorted(linux_files.keys() & windows_files.keys()):
                if linux_files[name] != windows_files[name]:
                    print("%s: %s differs" % (what, name))
                    failed = True
            print("%s: %d files compared" % (what, len(linux_files)))
    if failed:
        raise SystemExit(1)


if __name__ == "__main__":
    main()
