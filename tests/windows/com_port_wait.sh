#!/usr/bin/env bash
# A door's sleep on a COM port under wine: two COM ports joined to each other (a socat pair of
# pseudo-terminals that wine's registry names COM1 and COM2), and the Windows unit tests' COM
# port cases run on them. A pseudo-terminal has no modem lines, without which wine cannot wait for
# a port's events: the cases that wake on a byte run with pty_modem_lines.c loaded, which gives
# it carrier, DSR and CTS; the case of a driver that cannot wait runs without it.
# Usage: tests/windows/com_port_wait.sh <kultivax_unit_tests.exe>
set -euo pipefail
cd "$(dirname "$0")/../.."
tests=${1:?usage: tests/windows/com_port_wait.sh <kultivax_unit_tests.exe>}
export WINEDEBUG=-all
# A prefix of its own: the ports it names are this check's alone.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
scratch=$(mktemp -d)
socat_pid=
cleanup() {
  if [ -n "$socat_pid" ]; then kill "$socat_pid" 2>/dev/null || true; fi
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$scratch"
}
trap cleanup EXIT

cc -shared -fPIC -o "$scratch/pty_modem_lines.so" tests/windows/pty_modem_lines.c -ldl
socat pty,raw,echo=0,link="$scratch/com1" pty,raw,echo=0,link="$scratch/com2" &
socat_pid=$!
for _ in $(seq 100); do
  [ -e "$scratch/com1" ] && [ -e "$scratch/com2" ] && break
  sleep 0.1
done
for port in com1 com2; do
  wine reg add 'HKLM\Software\Wine\Ports' /v "${port^^}" /d "$(readlink -f "$scratch/$port")" /f >/dev/null
done
wineserver -w  # wine links the ports it names when it next starts

# The server started apart, so what it prints of its objects as it goes never reaches the log.
wineserver >/dev/null 2>&1
LD_PRELOAD="$scratch/pty_modem_lines.so" wine "$tests" --gtest_also_run_disabled_tests \
  --gtest_filter='DISABLED_WindowsComPort.*'
wineserver -w
wineserver >/dev/null 2>&1
wine "$tests" --gtest_also_run_disabled_tests \
  --gtest_filter='DISABLED_WindowsComPortWithoutModemLines.*'
