#!/usr/bin/env bash
# Calls between the game's source files go one way: no two files each call a function that the
# other defines, so every file reads knowing only the files it calls. Reads the symbols and call
# relocations of every object file under OBJECT_DIR (the build's src/ folder), or under the
# folders of it named after it (each must hold some), and names each pair that call each other.
# Inline functions and templates from headers belong to no one file and are not counted.
#   tests/layers/mutual_calls.sh OBJECT_DIR [FOLDER...]
set -euo pipefail
dir="${1:?usage: mutual_calls.sh OBJECT_DIR [FOLDER...]}"
shift
folders=("$@")
[ "${#folders[@]}" -gt 0 ] || folders=(.)
# A folder named but not built (a room renamed or dropped from the build) would pass unseen.
for f in "${folders[@]}"; do
    if [ -z "$(find "$dir/$f" -name '*.o' -print -quit 2> /dev/null)" ]; then
        echo "mutual calls: no object files under $dir/$f"
        exit 1
    fi
done
mapfile -t objects < <(for f in "${folders[@]}"; do find "$dir/$f" -name '*.o'; done | sort -u)
for object in "${objects[@]}"; do
    # src/./actors/CMakeFiles/zq_actors.dir/actor.cpp.o -> actors/actor.cpp
    file="$(sed -e "s#^$dir/##" -e 's#^\./##' -e 's#CMakeFiles/[^/]*\.dir/##' -e 's#\.o$##' \
        <<< "$object")"
    nm -g --defined-only "$object" | awk -v file="$file" 'NF == 3 && $2 ~ /^[TDBRC]$/ {
        print "D", file, $3 }'
    # A call is a call relocation (x86-64, or AArch64); taking a procedure's address to hand it on
    # (a scene naming the next scene) is not a call and is not counted.
    objdump -r "$object" | awk -v file="$file" '$2 ~ /^R_(X86_64_PLT32|AARCH64_(CALL|JUMP)26)$/ {
        symbol = $3; sub(/[-+]0x[0-9a-f]+$/, "", symbol); print "U", file, symbol }'
done | awk '
    $1 == "D" { definer[$3] = $2; next }
    { uses[NR] = $2 SUBSEP $3 }
    END {
        for (i in uses) {
            split(uses[i], u, SUBSEP)
            d = definer[u[2]]
            if (d != "" && d != u[1]) calls[u[1], d] = 1
        }
        faults = 0
        for (pair in calls) {
            split(pair, p, SUBSEP)
            if (p[1] < p[2] && ((p[2], p[1]) in calls)) {
                print "mutual calls: " p[1] " and " p[2] " call each other"
                faults = 1
            }
        }
        exit faults
    }'
echo "mutual calls: none among ${#objects[@]} files"
