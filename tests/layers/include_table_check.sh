#!/usr/bin/env bash
# The include-table check must catch what it is there for: a small tree of allowed includes
# passes; an upward include, a room including a back end, one back end including another, SDL or
# emscripten outside their back ends and an include without a folder each fail, naming the file
# and line.
#   tests/layers/include_table_check.sh CHECK_SCRIPT
set -euo pipefail
check="${1:?usage: include_table_check.sh CHECK_SCRIPT}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{base,compositor,host,core,state,world,actors,flow,platform/{sdl,web,headless}}
printf '#include "core/task.h"\n#include <cstdint>\n' > "$tree/state/game_state.h"
printf '#include "host/options.h"\n' > "$tree/core/frame_loop.cpp"
printf '#include <SDL2/SDL.h>\n#include "platform/platform.h"\n' > "$tree/platform/sdl/sdl_backend.cpp"
printf '#include <emscripten/html5.h>\n#include "platform/web/web_keys.h"\n' \
    > "$tree/platform/web/web_backend.cpp"
printf '#include "compositor/compositor.h"\n#include "base/replay.h"\n' > "$tree/platform/input.cpp"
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
expect_fault compositor/blit.cpp '#include "platform/files.h"' "the compositor including the platform"
expect_fault host/options.cpp '#include "core/task.h"' "the surroundings including the loop"
expect_fault platform/platform.cpp '#include "platform/sdl/sdl_audio.h"' "the front including a back end"
expect_fault core/frame_loop.h '#include "platform/headless/clock.h"' "core including a back end"
expect_fault platform/web/web_audio.cpp '#include "platform/sdl/sdl_audio.h"' "one back end including another"
expect_fault platform/headless/headless.cpp '#include "host/options.h"' "a back end including a room above the platform"
expect_fault platform/input_map.cpp '#include <SDL.h>' "SDL in the platform's front"
expect_fault platform/web/web_keys.cpp '#include <SDL_scancode.h>' "SDL in the page's back end"
expect_fault platform/sdl/sdl_folders.cpp '#include <emscripten.h>' "emscripten outside the page's back end"
echo "include table check: ok"
