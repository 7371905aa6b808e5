#!/bin/sh
# Runs one fuzzer for a fixed time from its seeds, keeping what it finds in a
# scratch corpus (the committed seeds stay as they are). Usage: fuzzer seeds seconds [corpus]
set -eu
fuzzer=$(readlink -f "$1") seeds=$(readlink -f "$2") seconds=$3
corpus=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -n "$corpus" ]; then mkdir -p "$corpus" && corpus=$(readlink -f "$corpus"); else corpus="$scratch/corpus"; fi
mkdir -p "$corpus"
# A failing input is written to the working folder; say where it is.
cd "$scratch"
if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "$corpus" "$seeds" 2>"$scratch/log"; then
  cat "$scratch/log"
  mkdir -p "${TMPDIR:-/tmp}/korvalinde-fuzz-crashes"
  cp crash-* leak-* timeout-* oom-* "${TMPDIR:-/tmp}/korvalinde-fuzz-crashes/" 2>/dev/null || true
  echo "failing input kept in ${TMPDIR:-/tmp}/korvalinde-fuzz-crashes" >&2
  exit 1
fi
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done' "$scratch/log"
