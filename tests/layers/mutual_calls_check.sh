#!/usr/bin/env bash
# The mutual-call check must catch what it is there for: two files where one calls the other pass;
# the same two files calling each other fail, and the message names both; a named room with no
# object files fails.
#   tests/layers/mutual_calls_check.sh CHECK_SCRIPT CXX
set -euo pipefail
check="${1:?usage: mutual_calls_check.sh CHECK_SCRIPT CXX}"
cxx="${2:?usage: mutual_calls_check.sh CHECK_SCRIPT CXX}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/world/CMakeFiles/zq_world.dir" "$tree/actors/CMakeFiles/zq_actors.dir"
low="$tree/world/CMakeFiles/zq_world.dir/map.cpp.o"
high="$tree/actors/CMakeFiles/zq_actors.dir/mover.cpp.o"

printf 'int Lookup(int x) { return x + 1; }\n' | "$cxx" -x c++ -c -o "$low" -
printf 'int Lookup(int);\nint Move(int x) { return Lookup(x) * 2; }\n' |
    "$cxx" -x c++ -c -o "$high" -
bash "$check" "$tree" > /dev/null || { echo "FAIL: calls going one way were refused"; exit 1; }

printf 'int Move(int);\nint Lookup(int x) { return x > 0 ? Move(x - 1) : 0; }\n' |
    "$cxx" -x c++ -c -o "$low" -
if out="$(bash "$check" "$tree")"; then
    echo "FAIL: two files calling each other passed"
    exit 1
fi
if ! grep -q "actors/mover.cpp and world/map.cpp call each other" <<< "$out"; then
    echo "FAIL: the pair was not named: $out"
    exit 1
fi

# A room named but with nothing built in it fails rather than passing with its files unseen.
rm "$low"
if out="$(bash "$check" "$tree" world actors)"; then
    echo "FAIL: a room with no files passed"
    exit 1
fi
if ! grep -q "no object files under $tree/world" <<< "$out"; then
    echo "FAIL: the empty room was not named: $out"
    exit 1
fi
echo "mutual call check: ok"
