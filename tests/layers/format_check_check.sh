#!/usr/bin/env bash
# The formatting check must catch what it is there for: a tree formatted by the checked-in style
# passes; a line over the column limit and a badly placed brace each fail, naming file and line.
#   tests/layers/format_check_check.sh CHECK_SCRIPT CLANG_FORMAT_FILE
set -euo pipefail
check="${1:?usage: format_check_check.sh CHECK_SCRIPT CLANG_FORMAT_FILE}"
style="${2:?usage: format_check_check.sh CHECK_SCRIPT CLANG_FORMAT_FILE}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cp "$style" "$tree/.clang-format"
mkdir -p "$tree/src/core"
printf 'int Twice(int value) {\n    return value * 2;\n}\n' > "$tree/src/core/twice.cpp"
bash "$check" "$tree" src || { echo "FAIL: a well formatted tree was refused"; exit 1; }

expect_fault() {  # FILE CONTENT WHAT
    local file="$tree/$1"
    printf '// a line before\n%s\n' "$2" > "$file"
    local out
    if out="$(bash "$check" "$tree" src 2>&1)"; then
        echo "FAIL: $3 passed"; exit 1
    fi
    if ! grep -q "$1:2:" <<< "$out"; then
        echo "FAIL: $3 was not named by file and line: $out"; exit 1
    fi
    rm "$file"
}
long="constexpr int kLongName = 1; constexpr int kOtherLongName = 2; constexpr int kThirdName = 3;"
expect_fault src/core/long.cpp "$long" "a line over 100 columns"
expect_fault src/core/brace.h 'struct Pad
{ int bits; };' "a brace on a line of its own"
echo "format check check: ok"
