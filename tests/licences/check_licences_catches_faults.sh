#!/usr/bin/env bash
# The licence check against small made-up artefacts: each case takes a complete one, breaks one
# thing, and the check must fail naming that thing (or pass, for the untouched and the
# well-mended cases).
set -euo pipefail
check=${1:?usage: check_licences_catches_faults.sh scripts/check-licences}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A program that holds zlib's and nlohmann's JSON's own text, as a build that links them does.
make_site() {  # DIR
    mkdir -p "$1/THIRD-PARTY"
    { printf '\x7fELF'; printf 'incorrect header check\0[json.exception.type_error\0'; } \
        > "$1/zq"
    cp "$source_dir/LICENSE" "$1/LICENSE.txt"
    cp "$source_dir/assets/LICENSE" "$1/LICENSE-assets.txt"
    echo "Copyright zlib's authors" > "$1/THIRD-PARTY/zlib.txt"
    echo "Copyright nlohmann" > "$1/THIRD-PARTY/nlohmann-json.txt"
}

# A Windows folder: the program and the DLLs beside it.
make_windows() {  # DIR
    make_site "$1"
    printf 'MZ\0\0Mingw-w64 runtime failure:\0' > "$1/zq.exe"
    printf 'MZ\0\0' > "$1/SDL2.dll"
    printf 'MZ\0\0' > "$1/SDL2_mixer.dll"
    for text in SDL2 SDL2_mixer mingw-w64-runtime; do
        echo "Copyright $text" > "$1/THIRD-PARTY/$text.txt"
    done
}

# A Debian package: the copyright file holds every licence.
make_deb() {  # DIR (the package is DIR.deb)
    local doc=$1/usr/share/doc/zq
    mkdir -p "$doc" "$1/DEBIAN" "$1/usr/games"
    { printf '\x7fELF'; printf '[json.exception.\0'; } > "$1/usr/games/zq"
    printf 'Package: zq\nVersion: 1.0.0\nArchitecture: all\nMaintainer: x <x@x.org>\n%s\n' \
        'Description: x' \
        > "$1/DEBIAN/control"
    { echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
      echo; echo "License: Expat"; echo " Permission is hereby granted"
      echo; echo "License: CC-BY-4.0"
      echo " Creative Commons Attribution 4.0 International Public License"
      echo; echo "License: nlohmann-json"; echo " Copyright nlohmann"; } > "$doc/copyright"
}

build_deb() { dpkg-deb --root-owner-group -b "$1" "$1.deb" >/dev/null; }

# case | artefact kind | how it is broken ($a is the artefact's folder) | what the check must say
# ("" when it must pass)
sha256_bytes='\x98\x2f\x8a\x42\x91\x44\x37\x71\xcf\xfb\xc0\xb5'
doc=usr/share/doc/zq
cases=(
    "complete site|site|true|"
    "no zlib text|site|rm \$a/THIRD-PARTY/zlib.txt|carries zlib but THIRD-PARTY/ has no text"
    "empty zlib text|site|: > \$a/THIRD-PARTY/zlib.txt|carries zlib but THIRD-PARTY/ has no text"
    "no code licence|site|rm \$a/LICENSE.txt|no LICENSE or LICENSE.txt"
    "another code licence|site|echo 'All rights reserved' > \$a/LICENSE.txt|is not the MIT licence"
    "no content licence|site|rm \$a/LICENSE-assets.txt|no LICENSE-assets"
    "content licence without attribution|site|sed -i /^Attribution:/d \$a/LICENSE-assets.txt|
        is not the content's CC BY 4.0 licence"
    "WebAssembly without emscripten's text|site|printf '\\0asm' > \$a/zq.wasm|
        carries the emscripten runtime"
    "libmd's SHA-256 in a program|site|printf \$sha256_bytes >> \$a/zq|carries libmd (SHA-256)"
    "complete Windows zip|zip|true|"
    "zip without SDL2_mixer's text|zip|rm \$a/THIRD-PARTY/SDL2_mixer.txt|carries SDL2_mixer but"
    "zip without SDL2's text|zip|rm \$a/THIRD-PARTY/SDL2.txt|carries SDL2 but"
    "zip with SDL2's text under another name|zip|
        mv \$a/THIRD-PARTY/SDL2.txt \$a/THIRD-PARTY/libsdl2.txt|"
    "zip without the mingw runtime's text|zip|rm \$a/THIRD-PARTY/mingw-w64-runtime.txt|
        carries the mingw-w64 runtime but"
    "complete Debian package|deb|true|"
    "package without a copyright file|deb|rm \$a/\$doc/copyright|no /usr/share/doc/zq/copyright"
    "package without the JSON licence|deb|sed -i /nlohmann/d \$a/\$doc/copyright|
        carries nlohmann's JSON but the copyright file"
    "package without the content licence|deb|sed -i /CC-BY/d \$a/\$doc/copyright|
        lacks the CC BY 4.0 licence"
    "not a package at all|deb|true > \$a.broken|cannot be unpacked"
)

n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r -d '' name kind breakage expected <<<"$entry" || true
    expected=$(echo $expected)  # a long entry goes on in the next line
    n=$((n + 1))
    a=$work/$n
    case $kind in
        site) make_site "$a" ;;
        zip) make_windows "$a" ;;
        deb) make_deb "$a" ;;
    esac
    eval "$breakage"
    artefact=$a
    case $kind in
        zip) (cd "$a" && python3 -m zipfile -c "$a.zip" .); artefact=$a.zip ;;
        deb) build_deb "$a"; artefact=$a.deb; [ ! -e "$a.broken" ] || cp "$a.broken" "$a.deb" ;;
    esac
    set +e
    output=$("$check" "$artefact" 2>&1)
    code=$?
    set -e
    if [ -z "$expected" ]; then
        if [ $code -ne 0 ]; then
            echo "FAIL $name: the check refused it: $output"
            failures=$((failures + 1))
        fi
    elif [ $code -eq 0 ] || [[ "$output" != *"$expected"* ]]; then
        echo "FAIL $name: expected a failure saying '$expected', got (exit $code): $output"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "check_licences_catches_faults: all ${#cases[@]} cases as expected"
