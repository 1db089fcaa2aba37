#!/bin/sh
# Counts the system calls the door makes for one map, remote and local, by tracing the map
# cases of the benchmark program with strace and counting, per call, the door thread's calls
# between the marks the cases leave (write(-1, "kx-map-begin") and write(-1, "kx-map-end")).
# Usage: tests/bench/count_system_calls.sh [path/to/kultivax_bench]   (needs strace)
set -eu
bench=${1:-build-bench/kultivax_bench}
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
for where in Remote Local; do
  strace -f -qq -o "$trace" "$bench" --benchmark_filter="BM_MapSystemCalls$where/" >/dev/null 2>&1
  echo "map, $where:"
  awk '
    /write\(-1, "kx-map-begin"/ { door = $1; counting = 1; next }
    /write\(-1, "kx-map-end"/ && $1 == door { counting = 0; next }
    counting && $1 == door && !/resumed>/ {
      name = $2; sub(/\(.*/, "", name); calls[name]++; total++
    }
    END {
      for (name in calls) printf "  %-16s %6d\n", name, calls[name]
      printf "  %-16s %6d\n", "total", total
    }' "$trace"
done
