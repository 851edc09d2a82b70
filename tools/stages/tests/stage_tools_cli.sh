#!/usr/bin/env bash
# The stage tools as a person runs them: a malformed source stops the builder with file:line, and
# the checker names every fault of a bad map and exits 1.
set -u
build=$1 check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'title bad\nmap\n#####\n#P.G#\n#..#\n#####\n' > "$work/area90.txt"
out=$("$build" "$work/area90.txt" "$work/game" 2>&1) && fail "builder accepted a short row"
[ "$out" = "$work/area90.txt:5: row is 4 tiles wide, the first row is 5" ] || fail "builder said: $out"
[ -e "$work/game/map_t/area90.fmf" ] && fail "builder wrote a map for a bad source"

printf 'title leaky\nmap\n#######\n#P.#*.#\n#.G#...\n#######\n' > "$work/area91.txt"
printf 'title fine\nmap\n#####\n#P*G#\n#####\n' > "$work/area92.txt"
"$build" "$work/area91.txt" "$work/area92.txt" "$work/game" || fail "builder refused good sources"
out=$("$check" "$work/game/map_t/area91.fmf" "$work/game/map_t/area92.fmf")
status=$?
[ $status -eq 1 ] || fail "checker exited $status"
expected="$work/game/map_t/area91.fmf: column 4, row 1: collectible cannot be reached
$work/game/map_t/area92.fmf: OK"
[ "$out" = "$expected" ] || fail "checker said: $out"

head -c 30 "$work/game/map_t/area92.fmf" > "$work/cut.fmf"
out=$("$check" "$work/cut.fmf") && fail "checker passed a cut file"
[ "$out" = "$work/cut.fmf: file holds 10 bytes of tile data, the header says 15" ] || fail "checker said: $out"
echo "stage tools behave"
