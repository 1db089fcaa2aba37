#!/usr/bin/env bash
# Makes the README's pictures again: plays a short scripted game in a scratch copy of
# examples/game/ with the real door, captures what the door sends, draws the title, the map and
# the help screen with a code page 437 ANSI renderer (ansilove), and the web report bulletin
# with headless Chromium. Run it by hand from anywhere when the screens change:
#
#     docs/screenshots.sh [path/to/kultivax]
#
# Without a path it builds build/kultivax first. Needs ansilove and chromium (Debian packages
# of those names) and the fonts-dejavu-core fonts.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
docs="$repo/docs"
for tool in ansilove chromium od; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 1; }
done

door=${1:-}
if [ -z "$door" ]; then
  cmake -S "$repo" -B "$repo/build" >/dev/null
  cmake --build "$repo/build" -j --target kultivax >/dev/null
  door="$repo/build/kultivax"
fi
door=$(cd "$(dirname "$door")" && pwd)/$(basename "$door")

game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
cp -r "$repo/examples/game/." "$game/"
cd "$game"

# Every feature and the web pages (3F + 40), and no daily play limit, so the script's callers
# may come back. The lines keep their CR LF ends.
sed -i '9s/^[^\r]*/0/; 11s/^[^\r]*/7F/' KULVA.CFG

# The first run lays out game 1 (its walls fall at random places) and writes the bulletins.
"$door" /REPORT >/dev/null

# A square of the stored board: its flags word and its owner (-1 for none).
square() { od -An -td2 -j $((20 + ($1 * 41 + $2) * 4 + $3)) -N2 KULVA.DAT | tr -d ' '; }
is_wall() { (($(square "$1" "$2" 0) & 4)); }
owner() { square "$1" "$2" 2; }
# The squares of a slot's germs as "row,col", row by row.
squares_of() {
  od -An -td2 -v -j20 -N2460 -w4 KULVA.DAT |
    awk -v slot="$1" '$2 == slot { n = NR - 1; print int(n / 41) "," n % 41 }'
}

# One caller's run from the sample drop file under another name: the title's key, a deposit
# on each free square given as "row,col", quit, and the key after the exit screen. A square
# with a wall or the caller's own germ is passed over, as a player would.
play() {
  local name=$1 slot=$2 keys=" " row col
  shift 2
  for square in "$@"; do
    row=${square%,*} col=${square#*,}
    if is_wall "$row" "$col" || [ "$(owner "$row" "$col")" = "$slot" ]; then continue; fi
    keys+="D$row"$'\r'"$col"$'\r'
  done
  keys+="QY  "
  sed "1s/^[^\r]*/$name/" "$repo/examples/game/CALLINFO.BBS" >CALLINFO.BBS
  printf '%s' "$keys" | "$door" >/dev/null
}

play "Ann Vesper" 0 3,6 3,7 3,8 4,6 4,7 4,8 2,7 5,7
play "Bo Lindqvist" 1 10,31 10,32 10,33 11,31 11,32 11,33 9,32 12,32
play "Cyrus Dell" 2 6,22 6,23 6,24 7,22 7,23 7,24 5,23 8,23
play "Dana Frost" 3 12,12 12,13 12,14 13,12 13,13 13,14 11,13 14,13
for turn in 1 2 3; do "$door" /REPORT /UPDATE >/dev/null; done
# Ann eats three of Cyrus's germs; eating germs show in lower case (option 10 is on).
mapfile -t targets < <(squares_of 2 | head -n 3)
play "Ann Vesper" 0 "${targets[@]}"

# The sysop's own run, captured whole: the title (no key waits, so it is coloured to the
# end), the map, the help text's first page and its "More?", then quit twice.
{
  sleep 1
  printf ' HSQYQY '
} | "$door" /SYSOP >screens.ans

# The capture cut at each cleared screen; a screen is the piece after its clearing.
LC_ALL=C awk 'BEGIN { RS = "\033\\[2J" } { printf "%s", $0 > sprintf("screen-%03d.ans", NR) }' \
  screens.ans
first_with() { LC_ALL=C grep -l -a -F -- "$1" screen-*.ans | head -n 1; }
ansilove -q -o "$docs/title.png" "$(first_with 'Revision')"
ansilove -q -o "$docs/map.png" "$(first_with 'Enter option?')"
ansilove -q -o "$docs/help.png" "$(first_with 'Page 1')"

# The web report as a browser shows it, from the file, with a fresh profile and no network.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$game/profile" "${sandbox[@]}" \
  --host-resolver-rules='MAP * ~NOTFOUND' --proxy-server=127.0.0.1:9 --disable-dev-shm-usage \
  --hide-scrollbars --window-size=690,796 --screenshot="$docs/web-report.png" "file://$game/KULVARPT.HTM" \
  >/dev/null 2>&1

ls -l "$docs"/*.png
