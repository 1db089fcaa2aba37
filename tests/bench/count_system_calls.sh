#!/bin/sh
# Counts the system calls the door makes in the measured part of benchmark cases, by tracing
# each case with strace and counting, per call, the door thread's calls between the marks the
# case leaves (write(-1, "kx-...-begin") and write(-1, "kx-...-end")): one map (remote on a
# pseudo-terminal, local, on a telnet socket from key to key, and the same with the sysop's status
# screen on a pseudo-terminal) and a caller thinking 10 seconds at a prompt (on a pseudo-terminal
# as COM1, on a telnet socket).
# Usage: tests/bench/count_system_calls.sh [path/to/kultivax_bench [case...]]   (needs strace)
set -eu
bench=${1:-build-bench/kultivax_bench}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- MapSystemCallsRemote MapSystemCallsLocal MapSystemCallsSocket \
  MapSystemCallsSocketWithStatusScreen RemoteCallerOnAPseudoTerminal RemoteCallerOnASocket/flood:0
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
for case in "$@"; do
  strace -f -qq -o "$trace" "$bench" --benchmark_filter="BM_$case/" >/dev/null 2>&1
  echo "$case:"
  awk '
    /write\(-1, "kx-[a-z]+-begin"/ { door = $1; counting = 1; next }
    /write\(-1, "kx-[a-z]+-end"/ && $1 == door { counting = 0; next }
    counting && $1 == door && !/resumed>/ {
      name = $2; sub(/\(.*/, "", name); calls[name]++; total++
    }
    END {
      for (name in calls) printf "  %-16s %6d\n", name, calls[name]
      printf "  %-16s %6d\n", "total", total
    }' "$trace"
done
