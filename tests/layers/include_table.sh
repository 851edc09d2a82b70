#!/usr/bin/env bash
# Checks every include line under src/ against the table of which folder may use which: each room
# uses only those below it; the back ends (platform/sdl, platform/web, platform/headless) stand
# beside each other above the platform's front, and no other room includes them; only the SDL back
# end includes SDL and only the page's back end (and the page's own program file) includes emscripten;
# src/programs holds, beside main.cpp, what differs between the programs built from it, and like a
# program it may include its back end. The linker alone cannot catch
# any of it (every static library's headers and the system's headers are always visible). Prints each offending file and line and fails; prints nothing and passes otherwise.
#   tests/layers/include_table.sh SRC_DIR
set -euo pipefail
src="${1:?usage: include_table.sh SRC_DIR}"
[[ -d "$src" ]] || { echo "include_table: no folder $src" >&2; exit 2; }

# The rooms from the bottom up; a file may include its own room and any room listed before it.
# src/main.cpp stands above them all. A back end may include the rooms up to the platform's front.
order="base outside archive compositor platform host core state world actors flow verify"
backends="platform/sdl platform/web platform/headless"

cd "$src"
find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 awk -v order="$order" -v backends="$backends" '
    # The room of a path under src/: its first folder, or its first two for a back end.
    function room_of(p,    first, rest) {
        if (index(p, "/") == 0) return ""
        first = substr(p, 1, index(p, "/") - 1)
        rest = substr(p, length(first) + 2)
        if (index(rest, "/") > 0 && ((first "/" substr(rest, 1, index(rest, "/") - 1)) in backend))
            return first "/" substr(rest, 1, index(rest, "/") - 1)
        return first
    }
    BEGIN {
        n = split(order, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        rank["main"] = n + 1
        rank["programs"] = n + 1
        m = split(backends, ends, " ")
        for (i = 1; i <= m; ++i) { backend[ends[i]] = 1; rank[ends[i]] = rank["platform"] + 0.5 }
        faults = 0
    }
    FNR == 1 {
        path = FILENAME; sub(/^\.\//, "", path)
        folder = index(path, "/") ? room_of(path) : "main"
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
        line = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
        quote = substr(line, 1, 1)
        target = substr(line, 2)
        sub(/[>"].*$/, "", target)
        if (target ~ /^SDL/ || target ~ /\/SDL[^\/]*$/ || target ~ /^SDL2\//) {
            if (folder != "platform/sdl") {
                printf "%s:%d: %s includes SDL (%s); only src/platform/sdl may\n", path, FNR, folder, target
                faults++
            }
            next
        }
        if (target ~ /^emscripten[\/.]/) {
            if (folder != "platform/web" && path != "programs/page.cpp") {
                printf "%s:%d: %s includes emscripten (%s); only src/platform/web may\n", path, FNR, folder, target
                faults++
            }
            next
        }
        if (quote != "\"") next
        if (index(target, "/") == 0) {
            printf "%s:%d: \"%s\" names no folder; includes are written from src/\n", path, FNR, target
            faults++
            next
        }
        to = room_of(target)
        if (!(folder in rank)) {
            printf "%s:%d: %s is not a folder of the table\n", path, FNR, folder
            faults++
            next
        }
        if (!(to in rank)) {
            printf "%s:%d: \"%s\": %s is not a folder of the table\n", path, FNR, target, to
            faults++
        } else if ((to in backend) && to != folder && folder != "programs") {
            printf "%s:%d: %s may not include the back end %s (\"%s\"): a program links it\n", path, FNR, folder, to, target
            faults++
        } else if (rank[to] > rank[folder]) {
            printf "%s:%d: %s may not include %s (\"%s\"): it lies above it\n", path, FNR, folder, to, target
            faults++
        }
    }
    END { exit faults > 0 ? 1 : 0 }
    '
