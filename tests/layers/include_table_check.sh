#!/usr/bin/env bash
# The include-table check must catch what it is there for: a small tree with one allowed include
# passes; an upward include, SDL outside the platform and an include without a folder each fail,
# naming the file and line.
#   tests/layers/include_table_check.sh CHECK_SCRIPT
set -euo pipefail
check="${1:?usage: include_table_check.sh CHECK_SCRIPT}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,state,world,actors,flow,platform}
printf '#include "core/task.h"\n#include <cstdint>\n' > "$tree/state/game_state.h"
printf '#include <SDL2/SDL.h>\n' > "$tree/platform/sdl_backend.cpp"
bash "$check" "$tree" || { echo "FAIL: an allowed tree was refused"; exit 1; }

expect_fault() {  # FILE CONTENT WHAT
    local file="$tree/$1"
    printf '// a line before\n%s\n' "$2" > "$file"
    local out
    if out="$(bash "$check" "$tree")"; then
        echo "FAIL: $3 passed"; exit 1
    fi
    if ! grep -q "^$1:2: " <<< "$out"; then
        echo "FAIL: $3 was not named by file and line: $out"; exit 1
    fi
    rm "$file"
}
expect_fault world/camera.cpp '#include "actors/actor.h"' "world including actors"
expect_fault state/dump.cpp '#include "flow/scene.h"' "state including flow"
expect_fault actors/enemy.cpp '#include <SDL2/SDL.h>' "SDL in the actors"
expect_fault core/input.cpp '#  include "SDL.h"' "SDL by its bare name in core"
expect_fault flow/hud.cpp '#include "hud.h"' "an include without its folder"
echo "include table check: ok"
