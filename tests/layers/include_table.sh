#!/usr/bin/env bash
# Checks every include line under src/ against the table of which folder may use which: each game
# library uses only those below it, and only the platform folder includes SDL. The linker alone
# cannot catch either (every static library's headers and the system's SDL headers are always
# visible). Prints each offending file and line and fails; prints nothing and passes otherwise.
#   tests/layers/include_table.sh SRC_DIR
set -euo pipefail
src="${1:?usage: include_table.sh SRC_DIR}"
[[ -d "$src" ]] || { echo "include_table: no folder $src" >&2; exit 2; }

# The folders from the bottom up; a file may include its own folder and any folder listed before
# it. src/main.cpp stands above them all.
order="base outside archive platform core state world actors flow"

cd "$src"
find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 awk -v order="$order" '
    BEGIN {
        n = split(order, names, " ")
        for (i = 1; i <= n; ++i) rank[names[i]] = i
        rank["main"] = n + 1
        faults = 0
    }
    FNR == 1 {
        path = FILENAME; sub(/^\.\//, "", path)
        folder = path ~ /\// ? substr(path, 1, index(path, "/") - 1) : "main"
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
        line = $0
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
        quote = substr(line, 1, 1)
        target = substr(line, 2)
        sub(/[>"].*$/, "", target)
        if (target ~ /^SDL/ || target ~ /\/SDL[^\/]*$/ || target ~ /^SDL2\//) {
            if (folder != "platform") {
                printf "%s:%d: %s includes SDL (%s); only src/platform may\n", path, FNR, folder, target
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
        to = substr(target, 1, index(target, "/") - 1)
        if (!(folder in rank)) {
            printf "%s:%d: %s is not a folder of the table\n", path, FNR, folder
            faults++
            next
        }
        if (!(to in rank)) {
            printf "%s:%d: \"%s\": %s is not a folder of the table\n", path, FNR, target, to
            faults++
        } else if (rank[to] > rank[folder]) {
            printf "%s:%d: %s may not include %s (\"%s\"): it lies above it\n", path, FNR, folder, to, target
            faults++
        }
    }
    END { exit faults > 0 ? 1 : 0 }
    '
