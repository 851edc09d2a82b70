#!/usr/bin/env bash
# The bot looks ahead from snapshots of its own session: a stage where it changes steps by looking
# ahead is played without a single child process (its look-aheads once ran in forked copies).
# Skipped (77) where strace is missing or may not trace.
#   one_process.sh ZQ_BOT
set -euo pipefail
bot="$(realpath "$1")"
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "strace is missing or may not trace here" >&2
    exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# LeakSanitizer cannot work under a tracer (the sanitized build's bot would end on that alone);
# leaks are the rest of the suite's to find.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=fork,vfork,clone,clone3 -o calls.log "$bot" --seed 2 --stage 2 run.txt \
    >bot.out
# Stage 2 with seed 2 has steps changed by looking ahead, so the look-ahead did run.
if ! grep -Eq ' [1-9][0-9]* steps changed by looking ahead' bot.out; then
    echo "the bot changed no step by looking ahead:" >&2
    cat bot.out >&2
    exit 1
fi
# Threads (CLONE_THREAD) would share the process; anything else is a second process.
if grep -E 'fork|clone' calls.log | grep -v CLONE_THREAD | grep -q .; then
    echo "the bot started other processes:" >&2
    grep -E 'fork|clone' calls.log | grep -v CLONE_THREAD | head -5 >&2
    exit 1
fi
echo "one process, $(cat bot.out)"
