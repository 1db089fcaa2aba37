#!/usr/bin/env python3
"""A small BBS host for trying the door on one machine, and for the end-to-end tests.

It listens on 127.0.0.1, takes one telnet caller, negotiates the connection as a BBS host does
(IAC WILL ECHO, IAC WILL SGA, IAC DO BINARY, IAC WILL BINARY), writes the caller's drop file into
a node directory and runs the door for him from the game directory with
/DROP:<node dir>/<drop file>, handing the caller's line over in one of three ways:

  socket  DOOR32.SYS with comm type 2: the door inherits the connected socket and speaks telnet
          on it itself
  tty     DOOR32.SYS with comm type 1: the door inherits a pseudo-terminal, which the host relays
          to the caller, as it would relay a modem line
  stdio   the door's standard input and output are a pseudo-terminal relayed to the caller (its
          controlling terminal); the drop file is DOOR32.SYS (comm type 0), DOOR.SYS or
          DORINFO1.DEF on COM0

When the door ends, the caller is told he is back at the BBS and the connection is closed. When
the caller hangs up during a relayed run, the pseudo-terminal is closed, which the door sees as a
dropped carrier. However the host itself ends (SIGTERM, SIGHUP, SIGINT or a failure of its own),
it ends its door first: asked with SIGTERM, then killed when it has not ended within a few
seconds. Python 3, standard library only.

  python3 bbs_host.py --door /usr/games/kultivax --game /var/lib/kultivax --port 2323
  telnet 127.0.0.1 2323
"""

import argparse
import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import termios
import time
import tty

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA = 0, 1, 3

# What the host asks for, as a BBS host does before it starts a door: it echoes, it suppresses
# go-ahead, and both ways are binary.
OFFERS = [(WILL, ECHO), (WILL, SGA), (DO, BINARY), (WILL, BINARY)]
ANSWERS = {WILL: (DO, DONT), DO: (WILL, WONT)}  # what the client answers to each kind of offer
NEGOTIATION_SECONDS = 3.0
DOOR_END_SECONDS = 3.0  # how long a door asked to end may take before it is killed
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


class HostEnding(Exception):
    """The host was asked to end by a signal."""


def end_on_signal(number, _frame):
    raise HostEnding(signal.Signals(number).name)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--door", required=True, help="the door program to run")
    parser.add_argument("--game", default=".", help="the game directory the door runs in")
    parser.add_argument("--node", type=int, default=1, help="the node number (default 1)")
    parser.add_argument("--node-dir", help="where the drop file goes (default <game>/node<N>)")
    parser.add_argument("--way", choices=["socket", "tty", "stdio"], default="socket",
                        help="how the caller's line is handed over (default socket)")
    parser.add_argument("--drop", choices=["door32", "doorsys", "dorinfo"], default="door32",
                        help="the drop file written in a stdio run (default door32)")
    parser.add_argument("--name", default="Telnet Tester", help="the caller's name")
    parser.add_argument("--minutes", type=int, default=60, help="the caller's minutes left")
    parser.add_argument("--baud", type=int, default=115200, help="the speed the drop file names")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (default: free)")
    parser.add_argument("--door-output", metavar="FILE",
                        help="send the door's standard output and error to FILE, its standard "
                             "input from /dev/null, as a host that logs its doors does")
    parser.add_argument("door_arguments", nargs="*", help="more arguments for the door")
    return parser.parse_args()


def say(text):
    print("bbs_host: " + text, flush=True)


class TelnetReader:
    """Takes the commands and negotiations out of what the caller sends."""

    def __init__(self):
        self.stage = "keys"
        self.after_cr = False
        self.commands = []  # (verb, option) of every negotiation seen

    def feed(self, data):
        keys = bytearray()
        for byte in data:
            if self.stage == "keys":
                if byte == IAC:
                    self.stage = "command"
                elif self.after_cr and byte in (0, 10):
                    self.after_cr = False
                else:
                    self.after_cr = byte == 13
                    keys.append(byte)
            elif self.stage == "command":
                self.stage = "keys"
                if byte == IAC:
                    self.after_cr = False
                    keys.append(IAC)
                elif byte in (WILL, WONT, DO, DONT):
                    self.stage = byte
                elif byte == SB:
                    self.stage = "sub"
            elif self.stage == "sub":
                if byte == IAC:
                    self.stage = "sub-iac"
            elif self.stage == "sub-iac":
                self.stage = "keys" if byte == SE else "sub"
            else:
                self.commands.append((self.stage, byte))
                self.stage = "keys"
        return bytes(keys)


def negotiate(connection):
    """Offers the host's options and waits for the client's answers; refuses what it asks."""
    connection.sendall(bytes(b for offer in OFFERS for b in (IAC,) + offer))
    waiting = set(OFFERS)
    reader = TelnetReader()
    deadline = time.monotonic() + NEGOTIATION_SECONDS
    while waiting and time.monotonic() < deadline:
        ready, _, _ = select.select([connection], [], [], deadline - time.monotonic())
        if not ready:
            break
        data = connection.recv(4096)
        if not data:
            return False
        reader.feed(data)  # keys typed this early are not the door's
        for verb, option in reader.commands:
            answered = [offer for offer in waiting
                        if offer[1] == option and verb in ANSWERS[offer[0]]]
            if answered:
                waiting.discard(answered[0])
            elif verb in (WILL, DO):
                connection.sendall(bytes([IAC, DONT if verb == WILL else WONT, option]))
        reader.commands.clear()
    return True


def drop_file(args, way, handle):
    """The name and the lines of the drop file for this caller."""
    name = os.fsencode(args.name)
    local = way == "stdio"
    if way != "stdio" or args.drop == "door32":
        comm = {"stdio": 0, "tty": 1, "socket": 2}[way]
        return "door32.sys", [
            str(comm).encode(), str(handle).encode(), str(args.baud).encode(),
            b"Kultivax Test Host 1.0", b"1", name, name, b"100", str(args.minutes).encode(),
            b"1", str(args.node).encode()]
    if args.drop == "doorsys":
        lines = [b"0"] * 52
        lines[0] = b"COM0:" if local else b"COM1:"
        lines[1] = str(args.baud).encode()
        lines[2] = b"8"
        lines[3] = str(args.node).encode()
        lines[4] = str(args.baud).encode()
        lines[5:9] = [b"Y", b"Y", b"Y", b"Y"]
        lines[9] = name
        lines[10] = b"Localhost"
        lines[14] = b"100"
        lines[17] = str(args.minutes * 60).encode()
        lines[18] = str(args.minutes).encode()
        lines[19] = b"GR"
        lines[20] = b"24"
        lines[21] = b"N"
        lines[34] = b"Test Sysop"
        lines[35] = name
        return "door.sys", lines
    first, _, last = name.partition(b" ")
    return "dorinfo1.def", [
        b"Kultivax Test Host", b"TEST", b"SYSOP", b"COM0", b"0 BAUD,N,8,1", b"0", first, last,
        b"Localhost", b"1", b"100", str(args.minutes).encode(), b"-1"]


def write_drop_file(args, way, handle):
    """Writes the drop file; returns its path as the door, in the game directory, is to name it."""
    if args.node_dir:
        node_dir = os.path.abspath(args.node_dir)
        shown = node_dir
    else:
        shown = "node%d" % args.node  # the door runs in the game directory
        node_dir = os.path.join(args.game, shown)
    os.makedirs(node_dir, exist_ok=True)
    file_name, lines = drop_file(args, way, handle)
    with open(os.path.join(node_dir, file_name), "wb") as out:
        out.write(b"".join(line + b"\r\n" for line in lines))
    return shown + "/" + file_name


def door_streams(args):
    if not args.door_output:
        return {}
    output = open(args.door_output, "ab")
    return {"stdin": subprocess.DEVNULL, "stdout": output, "stderr": output}


def start_door(args, drop_path, pass_fds=(), **streams):
    command = [args.door, "/DROP:" + drop_path] + args.door_arguments
    say("running %s in %s" % (" ".join(command), args.game))
    door = subprocess.Popen(command, cwd=args.game, pass_fds=pass_fds, **streams)
    say("the door is process %d" % door.pid)
    return door


def end_door(door):
    """A door still running when the host ends is asked to end, and killed if it will not."""
    if door is None or door.poll() is not None:
        return
    for number in ENDING_SIGNALS:
        signal.signal(number, signal.SIG_IGN)  # a second request must not cut the ending short
    say("ending the door")
    door.terminate()
    try:
        door.wait(timeout=DOOR_END_SECONDS)
    except subprocess.TimeoutExpired:
        say("the door did not end; killing it")
        door.kill()
        door.wait()


def pass_on(connection, master):
    """Passes what the door wrote on its terminal to the caller; False once its side is closed."""
    try:
        data = os.read(master, 4096)
    except OSError:
        return False
    if not data:
        return False
    connection.sendall(data.replace(bytes([IAC]), bytes([IAC, IAC])))
    return True


def relay(connection, master, door):
    """Carries the caller's keys to the pseudo-terminal and the door's output back, doing the
    telnet framing here, until the door's side closes; when the caller hangs up first, the
    terminal is closed, which drops the door's line."""
    reader = TelnetReader()
    try:
        while True:
            ready, _, _ = select.select([master, connection], [], [], 0.1)
            if connection in ready:
                data = connection.recv(4096)
                if not data:
                    say("the caller hung up")
                    return
                os.write(master, reader.feed(data))
            if master in ready:
                if not pass_on(connection, master):
                    return  # every copy of the door's side is closed: the door has ended
            elif door.poll() is not None:
                # What the door wrote just before it ended may still be on its way through the
                # terminal: it is passed on until none comes for a moment.
                while select.select([master], [], [], 0.5)[0] and pass_on(connection, master):
                    pass
                return
    except OSError:
        say("the caller's connection broke")
    finally:
        os.close(master)


def say_goodbye(connection):
    """Back at the BBS: the caller is told so and the connection closed once he has read it."""
    try:
        connection.sendall(b"\r\nBack at the Kultivax test host. Goodbye!\r\n")
        connection.shutdown(socket.SHUT_WR)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            ready, _, _ = select.select([connection], [], [], deadline - time.monotonic())
            if not ready or not connection.recv(4096):
                break
    except OSError:
        pass  # the caller has gone already
    connection.close()


def start_door_for(args, connection):
    """Starts the door on the caller's line as --way says; returns the door and the host's side
    of the pseudo-terminal it relays (None when the door has the socket itself)."""
    if args.way == "socket":
        drop_path = write_drop_file(args, "socket", connection.fileno())
        door = start_door(args, drop_path, pass_fds=(connection.fileno(),), **door_streams(args))
        return door, None
    master, slave = os.openpty()
    tty.setraw(slave)  # a line to a caller: no echo, no editing, until the door sets it
    if args.way == "tty":
        drop_path = write_drop_file(args, "tty", slave)
        door = start_door(args, drop_path, pass_fds=(slave,), **door_streams(args))
    else:
        drop_path = write_drop_file(args, "stdio", 0)
        error = open(args.door_output, "ab") if args.door_output else slave

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        door = start_door(args, drop_path, stdin=slave, stdout=slave, stderr=error,
                          start_new_session=True, preexec_fn=take_terminal)
    os.close(slave)
    return door, master


def serve(args, connection):
    door = None
    try:
        door, master = start_door_for(args, connection)
        if master is not None:
            relay(connection, master, door)
        status = door.wait()
    finally:
        end_door(door)
    say("the door ended with status %d" % status)
    say_goodbye(connection)
    return status


def main():
    for number in ENDING_SIGNALS:
        signal.signal(number, end_on_signal)
    args = parse_arguments()
    # The door runs in the game directory: a path given from here must still name it there.
    if os.sep in args.door:
        args.door = os.path.abspath(args.door)
    args.game = os.path.abspath(args.game)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    say("listening on 127.0.0.1 port %d" % listener.getsockname()[1])
    connection, peer = listener.accept()
    listener.close()
    say("a caller from %s port %d" % peer)
    if not negotiate(connection):
        say("the caller hung up during the negotiation")
        return 1
    return serve(args, connection)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except HostEnding as ending:
        say("ended by %s" % ending)
        sys.exit(1)
