#!/usr/bin/env bash
# The Windows zip of this version carries its licences; skipped (77) when it has not been built.
set -euo pipefail
check=$1 build_windows=$2 version=$3
zip=$build_windows/zq-$version-windows-x64.zip
if [ ! -f "$zip" ]; then
    echo "licences_windows_zip: $zip has not been built (make windows): skipped"
    exit 77
fi
"$check" "$zip"
