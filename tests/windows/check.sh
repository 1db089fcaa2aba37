#!/usr/bin/env bash
# The Windows build's checks, run on Linux: kultivax.exe and its unit tests cross-built with
# mingw-w64 (warnings as errors), the tests run under wine, the sysops' zip made and its files
# checked, its README followed under wine as a sysop follows it (the zip unpacked where it says,
# its commands run as written), a local run played at wine's console and one whose keys come on a
# pipe, and the local screens read back from wine's console beside the Linux program's on a
# terminal emulator.
# Usage: tests/windows/check.sh <build folder> [toolchain file]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
toolchain=${2:-cmake/mingw-w64-x86_64.cmake}
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$((jobs > 6 ? 6 : jobs))
export WINEDEBUG=-all
# wine keeps its prefix (its C: drive and registry) in a folder of its own for this run.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX" "$scratch"' EXIT

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DKX_WERROR=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error

(cd "$build" && cpack -G ZIP)
zip=$(ls "$build"/kultivax-*-win*.zip)
# Its files stand at its top, as the README unpacks them.
files=$(python3 -m zipfile -l "$zip" | awk 'NR > 1 && $1 !~ /\/$/ {print $1}' | sort)
expected="README.txt
game/CALLINFO.BBS
game/KULVA.CFG
game/KULVA.HLP
game/ORVANDE.BYE
kultivax.exe"
if [ "$files" != "$expected" ]; then
  echo "the zip holds other files than expected:"
  echo "$files"
  exit 1
fi
python3 -m zipfile -e "$zip" "$scratch/zip"
# The program needs no DLL but the system's own.
dlls=$(objdump -p "$scratch/zip/kultivax.exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | ws2_32.dll | user32.dll | advapi32.dll | bcrypt.dll) ;;
    *) echo "kultivax.exe needs $dll, which is not part of Windows"; exit 1 ;;
  esac
done

# The zip's README.txt as a Windows sysop follows it: unpacked into the folder it names on wine's
# C: drive, and its commands run as written (the sysop's game, the sample caller, the BBS's
# command line, the scheduled task and the Task Scheduler fields).
python3 tests/windows/readme_commands.py "$zip"

# The nightly event in the zip's own game folder, which makes the game the runs below play in.
(cd "$scratch/zip/game" && wine ../kultivax.exe /REPORT /UPDATE >/dev/null)

# A whole local run under wine's console, driven from a pseudo-terminal, in a fresh copy of the
# zip's game folder.
cp -r "$scratch/zip/game" "$scratch/local"
python3 tests/windows/local_run.py "$scratch/zip/kultivax.exe" "$scratch/local"

# The same play with the keys on a pipe, as a host hands a door its caller on standard input.
cp -r "$scratch/zip/game" "$scratch/piped"
# The deposit goes on the game's first free square: its walls were drawn at random.
read -r row col < <(python3 -c 'import sys; sys.path.insert(0, "tests/windows"); import local_run; print(*local_run.free_square(sys.argv[1]))' "$scratch/piped")
(cd "$scratch/piped" && { printf ' d%d\r%d\rQyQy ' "$row" "$col"; sleep 5; } | wine ../zip/kultivax.exe /SYSOP >screen.out)
grep -aq "your screen to:" "$scratch/piped/screen.out" ||
  { echo "the piped run under wine did not reach its farewell"; exit 1; }
python3 - "$scratch/piped/KULVA.DAT" "$row" "$col" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
row, col = int(sys.argv[2]), int(sys.argv[3])
if len(data) != 4100 or struct.unpack_from("<h", data, 20 + (row * 41 + col) * 4 + 2)[0] != 0:
    raise SystemExit("the piped run under wine did not save its deposit")
PYTHON

# The title, the map and a help page of a local run, read back from wine's console buffer, set
# cell by cell beside the Linux program's as libvterm renders them. The Linux program and its
# player are built here, in a folder beside the Windows build's.
if ! command -v wine >/dev/null 2>&1 || [ ! -f /usr/include/vterm.h ]; then
  echo "wine or libvterm is missing: the console's screens are not set beside a terminal's"
else
  linux="$build-linux"
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF -DKX_WERROR=ON >/dev/null
  cmake --build "$linux" -j"$jobs" --target kultivax
  "${CXX:-g++}" -std=c++20 -O1 -Wall -Wextra -Werror -Isrc -Itests tests/windows/linux_screens.cpp \
    tests/support/pty_session.cpp src/platform/cp437.cpp -lvterm -lutil -o "$scratch/linux_screens"
  python3 tests/windows/same_screens.py "$linux/kultivax" "$scratch/linux_screens" \
    "$build/kultivax.exe" "$build/kultivax_console_screens.exe" examples/game
fi

# A sleep on a COM port under wine, woken by the caller's byte at once.
tests/windows/com_port_wait.sh "$build/kultivax_unit_tests.exe"
