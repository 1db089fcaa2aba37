// What "kultivax --help" (or -h, or /?) and "kultivax --version" print. The help text lives here
// alone, so everything that describes the command line (a manual page too) can share it.
#pragma once

namespace kx {

// One screen of 80 by 24: the command line, the two modes and the ways a caller arrives, the
// switches and the files.
inline constexpr const char* kHelpText =
    R"(Usage: kultivax [CONFIG] [SWITCH]...  kultivax --help|-h|/?  kultivax --version

A germ-war door game for BBSes. Run it in the game directory, its files' home.
A caller's run (the default) serves the caller the drop file names, on a serial
port, a line or telnet socket handed over in DOOR32.SYS, or standard input and
output. A sysop's run (/SYSOP) plays at the console and reads no drop file.

CONFIG     the configuration file, when the first argument is no switch (else
           KULVA.CFG); switches may come in any order and case
/DROP:PATH the drop file of this run, in place of configuration line 5
/STDIO     the caller is on standard input and output, whatever the port says
/SYSOP     the sysop's run            /UTF8      the console shows UTF-8
/UTF8:CALLER the caller's terminal is UTF-8   /UTF8:ASK ask it whether it is
/INIT      start a new game           /RECYCLE   end the game, its leader wins
/UPDATE    take the daily turn now, even when it was taken today
/REPORT    rewrite the game report bulletins and end, without a caller; with
           /INIT, /RECYCLE or /UPDATE, do those first and save the game
/LEAGUE    exchange standings with the league of KULVA.IBB, by the mailer
Files: KULVA.CFG configuration, 14 lines      KULVA.DAT the game
       KULVA.HLP players' help                KULVA.ERR event log
       KULVARPT/KULVAWIN .BBS .SCR bulletins  ORVANDE.BYE exit screen
Drop files: CALLINFO.BBS, DOOR32.SYS, DOOR.SYS or DORINFO1.DEF, told by name.
Exit status: always 0; a run that cannot start says why on standard error.
)";

// When the first argument is "--help", "-h", "/?" or "--version", prints the help text or the
// version on standard output and returns true. Any other first argument is left to the run.
bool AnswerHelpOrVersion(int argc, char** argv);

}  // namespace kx
