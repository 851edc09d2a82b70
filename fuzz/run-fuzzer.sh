#!/usr/bin/env bash
# Runs one fuzzer on a copy of its seed corpus for ZQ_FUZZ_SECONDS (default 20) seconds.
set -euo pipefail
fuzzer=$1 corpus=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$corpus/." "$work/"
# Crash inputs land beside the working corpus, whatever folder the fuzzer itself moves into.
work=$(realpath "$work")
exec "$fuzzer" -max_total_time="${ZQ_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work-" "$work"
