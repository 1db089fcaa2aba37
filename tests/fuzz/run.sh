#!/usr/bin/env bash
# Builds the fuzz targets of the file readers, the telnet framing and code page 437 in UTF-8 with
# clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer over the whole core library)
# and runs each for a short time.
# Exits non-zero when a target crashes. Without clang++ it says so and succeeds.
#
#   tests/fuzz/run.sh [build directory]     (default: build-fuzz; KX_FUZZ_SECONDS, default 20)
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; the fuzz targets are skipped"
  exit 0
fi

# Absolute, because the targets move into a scratch directory of their own while they run.
build=$(realpath -m "${1:-build-fuzz}")
seconds=${KX_FUZZ_SECONDS:-20}
targets=(fuzz_config fuzz_dropfile fuzz_door32 fuzz_doorsys fuzz_dorinfo fuzz_telnet fuzz_utf8
  fuzz_league_packet)
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
jobs=$(nproc 2>/dev/null || echo 2)

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON -DKX_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# Seeds: a whole configuration and a whole drop file of each format, so the runs reach the last
# lines at once (the first byte of a drop file seed picks the forced speed), and a client's
# negotiations and commands between keys.
seeds="$build/fuzz-seeds"
for target in "${targets[@]}"; do mkdir -p "$seeds/$target"; done
printf 'Test BBS\r\nSysop\r\nX\r\n0\r\nCALLINFO.BBS\r\nKULVARPT\r\nKULVAWIN\r\nORVANDE.BYE\r\n3\r\n15\r\n3F\r\n5 10 15 0 500\r\n30\r\n9600\r\n' \
  >"$seeds/fuzz_config/full.cfg"
{
  printf '\000JOHN CALLER\n3\n\n\n40\nCOLOR\n'
  for _ in $(seq 7 22); do printf '0\n'; done
  printf '24\n\n\n\n\nREMOTE\nCOM2\n'
} >"$seeds/fuzz_dropfile/full.bbs"
printf '\0002\n7\n115200\nHost BBS 1.0\n12\nJohn Caller\nSpore Lord\n20\n45\n1\n3\n' \
  >"$seeds/fuzz_door32/telnet.sys"
printf '\0000\r\n0\r\n38400\r\nHost BBS 1.0\r\n1\r\nSysop Sam\r\n\r\n255\r\n60\r\n0\r\n1\r\n' \
  >"$seeds/fuzz_door32/local.sys"
{
  printf '\000COM1:\n38400\n8\n2\n'
  for _ in $(seq 5 9); do printf 'Y\n'; done
  printf 'JOHN CALLER\n'
  for _ in $(seq 11 18); do printf '0\n'; done
  printf '45\nGR\n24\n'
  for _ in $(seq 22 52); do printf '0\n'; done
} >"$seeds/fuzz_doorsys/full.sys"
printf '\000Test BBS\r\nMIRA\r\nKOSKINEN\r\nCOM1\r\n19200 BAUD,N,8,1\r\n0\r\nJOHN\r\nCALLER\r\nORVANDE\r\n1\r\n30\r\n45\r\n-1\r\n' \
  >"$seeds/fuzz_dorinfo/full.def"

printf 'd\377\375\001\377\372\037\000\120\000\030\377\360' >"$seeds/fuzz_telnet/negotiations"
printf '5\377\377\r\000x\r\n\377\366\377\372\030\001\377\373\003z' >>"$seeds/fuzz_telnet/negotiations"

printf 'Jos\303\251 \342\225\224\342\225\220\360\237\230\200\342\202\254 \303(\311\315' \
  >"$seeds/fuzz_utf8/mixed"

# A league packet: a member's standings with two players and a winner, sealed.
printf 'KXLG\001\001\014Spore League\025\000\001\000\145\000\000\000\025\000\001\000\144\000\000\000\005\000\000\000\307\007\007\003\001\000' \
  >"$seeds/fuzz_league_packet/standings"
printf '\025\000\001\000\145\000\000\000\012Agar Alley\307\007\007\003\005\000\000\000\004\000\014\000\002\000\002\000' \
  >>"$seeds/fuzz_league_packet/standings"
printf '\004MiraA\144\000\000\000\036\000\000\000\007\000\000\000\004OlliB\062\000\000\000\012\000\000\000\003\000\000\000' \
  >>"$seeds/fuzz_league_packet/standings"
printf '\001\000\005Sampo\01302-Jul-1991\322\000\000\000' >>"$seeds/fuzz_league_packet/standings"
head -c 32 /dev/zero >>"$seeds/fuzz_league_packet/standings"

status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for $seconds seconds"
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/" "$corpus" "$seeds/$target"; then
    echo "fuzz: $target crashed; the input is in $build/"
    status=1
  fi
done
exit $status
