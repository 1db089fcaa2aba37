#!/usr/bin/env python3
"""Byte for byte: for the same games and keys, the league's "/LEAGUE" of kultivax.exe under wine
writes the same packets as the Linux program: a member's standings, and, given those standings,
the coordinator's table packets and its stored table (KULVALG.DAT). Their .flo lines are the same
but for the path separators and the folder the game directory lies in. The calendar is held at
one moment, as in same_files.py.
Usage: same_packets.py <Linux kultivax> <kultivax.exe> <example game directory>"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import same_files  # noqa: E402

KEY = "5f0c" * 16
MEMBER = ("League Spore League\r\nBBS Agar Alley\r\nAddress 21:1/101\r\nOutbound out\r\n"
          "Inbound in\r\nCoordinator 21:1/100\r\nKey %s\r\n" % KEY).encode()
COORDINATOR = ("League Spore League\r\nBBS The Petri Dish\r\nAddress 21:1/100\r\nOutbound out\r\n"
               "Inbound in\r\nMember 21:1/101 %s Agar Alley\r\n" % KEY).encode()


def run(program, directory, wine, switches):
    env = dict(os.environ, FAKETIME=same_files.MOMENT, FAKETIME_DONT_FAKE_MONOTONIC="1",
               LD_PRELOAD=same_files.faketime_library(), WINEDEBUG="-all")
    argv = (["wine"] if wine else []) + [program] + switches
    done = same_files.subprocess.run(argv, cwd=directory, env=env,
                                     stdin=same_files.subprocess.DEVNULL,
                                     stdout=same_files.subprocess.PIPE,
                                     stderr=same_files.subprocess.PIPE, timeout=120)
    if done.returncode != 0:
        raise SystemExit("%s ended with %d" % (argv, done.returncode))


def league_files(directory):
    """The packets, the stored table and the .flo lines, the lines' paths cut to the part under
    the game directory."""
    found = {}
    for name, data in same_files.files_of(directory).items():
        name = name.replace("\\", "/")
        if name.endswith(".flo"):
            lines = data.replace(b"\r\n", b"\n").split(b"\n")
            data = b"\n".join(l.replace(b"\\", b"/").rsplit(b"/", 2)[-2] + b"/" +
                              l.replace(b"\\", b"/").rsplit(b"/", 1)[-1] if l else l
                              for l in lines)
            found[name] = data
        elif name.startswith("KULVALG") or name.startswith("bad/"):
            found[name] = data
    return found


def compare(what, left, right):
    failed = False
    if left.keys() != right.keys():
        print("%s: other files: %s" % (what, sorted(left.keys() ^ right.keys())))
        failed = True
    for name in sorted(left.keys() & right.keys()):
        if left[name] != right[name]:
            print("%s: %s differs" % (what, name))
            failed = True
    print("%s: %d league files compared" % (what, len(left)))
    return failed


def main():
    linux, windows, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for what, cfg, data in list(same_files.games())[1:3]:
            sides = {}
            for side, program, wine in (("linux", linux, False), ("windows", windows, True)):
                member = os.path.join(scratch, what.replace(" ", "-"), side, "member")
                coordinator = os.path.join(scratch, what.replace(" ", "-"), side, "coordinator")
                for directory, league in ((member, MEMBER), (coordinator, COORDINATOR)):
                    shutil.copytree(examples, directory)
                    os.makedirs(os.path.join(directory, "in"))
                    os.makedirs(os.path.join(directory, "out"))
                    with open(os.path.join(directory, "KULVA.CFG"), "wb") as f:
                        f.write(cfg)
                    with open(os.path.join(directory, "KULVA.DAT"), "wb") as f:
                        f.write(data)
                    with open(os.path.join(directory, "KULVA.IBB"), "wb") as f:
                        f.write(league)
                run(program, member, wine, ["/LEAGUE"])
                # The member's standings reach the coordinator as its mailer would bring them.
                for name in os.listdir(os.path.join(member, "KULVALG")):
                    if name.endswith(".klg"):
                        shutil.copy(os.path.join(member, "KULVALG", name),
                                    os.path.join(coordinator, "in", name))
                run(program, coordinator, wine, ["/LEAGUE"])
                sides[side] = (league_files(member), league_files(coordinator))
            failed |= compare(what + ", member", sides["linux"][0], sides["windows"][0])
            failed |= compare(what + ", coordinator", sides["linux"][1], sides["windows"][1])
            if not any(n.endswith(".klg") for n in sides["linux"][1]):
                print("%s: the coordinator wrote no packet" % what)
                failed = True
    if failed:
        raise SystemExit(1)


if __name__ == "__main__":
    main()
