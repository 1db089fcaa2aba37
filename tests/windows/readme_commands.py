#!/usr/bin/env python3
"""The zip's README.txt followed as a Windows sysop follows it, under wine: the zip unpacked into
the folder the README names (on wine's C: drive), then every command the README gives run as
written, in its order: the Command Prompt lines ("cd /d ... && ..."), the BBS's command line in
the folder the README says to start it in, the scheduled task's command and the Task Scheduler
fields. Interactive runs get their keys on a pipe. The commands are read from the README itself,
so the test fails when the README and the zip disagree. The README is also checked to be what
Notepad shows: plain ASCII, CR LF line ends, no line wider than 78 columns.
Usage: readme_commands.py <zip> (WINEPREFIX names wine's prefix, already made)."""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

WAIT = 90  # seconds for one run; reached only when something is broken
WIDTH = 78
NIGHTLY_FILES = ("KULVA.DAT", "KULVARPT.BBS", "KULVARPT.SCR", "KULVA.ERR")
FAREWELL = b"We now return"
# A caller's keys for the title, quitting the game and the farewell; the sysop's run shows the
# menu once more after the farewell, so he quits twice.
CALLER_KEYS = " Qy "
SYSOP_KEYS = " Qy Qy "
# The caller a DOOR32.SYS at the console names, for the BBS's command line.
DOOR32_CALLER = "Pat Pipe"
DOOR32_AT_CONSOLE = "0\r\n0\r\n38400\r\nMy BBS\r\n1\r\n%s\r\n%s\r\n100\r\n60\r\n1\r\n1\r\n" % (
    DOOR32_CALLER, DOOR32_CALLER)


def fail(message):
    raise SystemExit("README.txt: " + message)


def read_readme(zip_path):
    """README.txt's lines, once it is checked to be plain text with CR LF line ends."""
    with zipfile.ZipFile(zip_path) as z:
        names = [n for n in z.namelist() if n.split("/")[-1] == "README.txt"]
        if not names:
            raise SystemExit("the zip holds no README.txt")
        data = z.read(names[0])
    if re.search(rb"[^\r]\n|\r[^\n]", data) or not data.endswith(b"\r\n"):
        fail("a line does not end in CR LF")
    if re.search(rb"[^\x20-\x7e\r\n]", data):
        fail("holds a character that is not plain ASCII")
    lines = data.decode("ascii").split("\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        if len(line) > WIDTH:
            fail("line %d is %d columns wide" % (number, len(line)))
    return lines


def unix_path(windows_path):
    """Where a path on wine's C: drive is."""
    if not re.match(r"(?i)C:\\", windows_path):
        fail("%s is not on drive C:" % windows_path)
    parts = [p for p in windows_path[3:].split("\\") if p]
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def find(pattern, text, what):
    found = re.search(pattern, text)
    if not found:
        fail("gives no " + what)
    return found.group(1)


def commands_of(lines):
    """Every command of the README, in its order, as (a Command Prompt line, its game folder)."""
    text = " ".join(" ".join(lines).split())  # its prose, with line breaks and indents as blanks
    commands = []
    start_in = find(r"and (C:\\[\w\\]+) as the folder to start it in", text,
                    "folder to start the BBS's command line in")
    i = 0
    while i < len(lines):
        line = lines[i]
        prompt = re.match(r" {4,}(cd /d (\S+) && .+)$", line)
        bbs = re.match(r" {4,}(C:\\\S+\.exe\b.*)$", line)
        task = re.match(r" {4,}(schtasks /Create .*)$", line)
        if prompt:
            commands.append((prompt.group(1), prompt.group(2)))
        elif bbs:
            commands.append(("cd /d %s && %s" % (start_in, bbs.group(1)), start_in))
        elif task:
            whole = task.group(1)
            while whole.endswith("^"):
                i += 1
                whole = whole[:-1] + lines[i].strip()
            run = find(r'/TR +"([^"]+)"', whole, "command after schtasks /TR")
            if "/SC DAILY" not in whole or not run.startswith("cmd /c "):
                fail("schtasks gives no daily task of cmd /c: %s" % whole)
            command = run[len("cmd /c "):]
            commands.append((command, find(r"^cd /d (\S+) && ", command, "task's game folder")))
        i += 1
    program = find(r"Program/script: +(\S+)", text, "Task Scheduler program")
    arguments = find(r"Add arguments \(optional\): +(.+?) +Start in", text,
                     "Task Scheduler arguments")
    folder = find(r"Start in \(optional\): +(\S+)", text, "Task Scheduler folder")
    commands.append(("cd /d %s && %s %s" % (folder, program, arguments), folder))
    return commands


def check_sample_configuration(lines, home):
    """The sample KULVA.CFG the README shows (the first indented lines of its section on the
    configuration file) is the one in the zip's game folder."""
    heading = next((i for i, line in enumerate(lines) if "The configuration file" in line
                    and line[:1].isdigit()), None)
    if heading is None:
        fail("has no section on the configuration file")
    shown = []
    for line in lines[heading + 1:]:
        if line.startswith("    "):
            shown.append(line.strip())
        elif shown:
            break
    with open(os.path.join(home, "game", "KULVA.CFG"), newline="") as f:
        if f.read().split("\r\n")[:-1] != shown:
            fail("shows another KULVA.CFG than the zip's: %r" % shown)


def run(command, game, keys, log):
    """Runs one Command Prompt line under wine, its keys on a pipe; returns its screen."""
    with tempfile.TemporaryFile() as screen:
        door = subprocess.Popen(["wine", "cmd", "/c", command], stdin=subprocess.PIPE,
                                stdout=screen, stderr=log, cwd=game)
        door.stdin.write(keys.encode("ascii"))
        door.stdin.flush()
        try:
            status = door.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            door.kill()
            door.wait()
            fail("%r did not end within %d seconds" % (command, WAIT))
        finally:
            door.stdin.close()
        if status != 0:
            fail("%r ended with %d" % (command, status))
        screen.seek(0)
        return screen.read()


def check_nightly(command, game, log):
    """A nightly event makes the game report anew and saves the game after its turn."""
    for name in ("KULVARPT.BBS", "KULVARPT.SCR"):
        if os.path.exists(os.path.join(game, name)):
            os.remove(os.path.join(game, name))
    before = read_file(os.path.join(game, "KULVA.DAT"))
    run(command, game, "", log)
    for name in NIGHTLY_FILES:
        if not read_file(os.path.join(game, name)):
            fail("%r wrote no %s" % (command, name))
    if "/UPDATE" in command and read_file(os.path.join(game, "KULVA.DAT")) == before:
        fail("%r took no daily turn" % command)


def check_interactive(command, game, log):
    """A run with a caller or the sysop plays to its farewell; a DOOR32.SYS the command names is
    written first, for a caller at the console, and his run is logged under his name."""
    drop = re.search(r"/DROP:(\S+)", command)
    if drop:
        path = unix_path(drop.group(1))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(DOOR32_AT_CONSOLE)
    keys = SYSOP_KEYS if "/SYSOP" in command else CALLER_KEYS
    screen = run(command, game, keys, log)
    if FAREWELL not in screen:
        fail("%r did not reach its farewell; it showed:\n%r" % (command, screen[-1500:]))
    if drop and DOOR32_CALLER.encode() not in read_file(os.path.join(game, "KULVA.ERR")):
        fail("%r did not play as the caller of %s" % (command, drop.group(1)))


def read_file(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def main():
    zip_path = sys.argv[1]
    lines = read_readme(zip_path)
    text = " ".join(" ".join(lines).split())
    folder = find(r"Unpack the zip into (C:\\[\w\\]+)", text, "folder to unpack the zip into")
    home = unix_path(folder)
    if os.path.exists(home):
        fail("%s exists already on wine's drive" % folder)
    os.makedirs(home)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(home)
    check_sample_configuration(lines, home)
    commands = commands_of(lines)
    for switch in ("/SYSOP", "/REPORT /UPDATE", "/DROP:"):
        if not any(switch in command for command, _ in commands):
            fail("gives no command with %s" % switch)
    with tempfile.TemporaryFile() as log:
        for command, game_folder in commands:
            game = unix_path(game_folder)
            if not os.path.isdir(game):
                fail("%r starts in %s, which the zip did not make" % (command, game_folder))
            if "/REPORT" in command:
                check_nightly(command, game, log)
            else:
                check_interactive(command, game, log)
    # Every file and folder the README names in the folder it unpacks into is there now.
    for named in re.findall(re.escape(folder) + r"(?:\\[\w.]+)*", "\n".join(lines)):
        if not os.path.exists(unix_path(named.rstrip("."))):
            fail("names %s, which is not there" % named)
    print("README.txt's %d commands run as written under wine in %s" % (len(commands), folder))


if __name__ == "__main__":
    main()
