#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the core's unit
# tests (also under AddressSanitizer), the page-script tests in chromium, the
# Linux program end to end under Xvfb, Korvalinde.exe under Wine, the core's
# fuzzers for a few seconds each, and the
# release artefacts (the Debian package made from the linux-dev build, checked,
# installed with apt-get and started; the Windows dist folder).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh all
npm ci --prefix tests/page --no-audit --no-fund --loglevel=error
bash scripts/check-format.sh

presets=(linux-asan linux-dev windows fuzz)
jobs=$(nproc)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

failed=()
for preset in "${presets[@]}"; do
  echo "=== tests: $preset"
  ctest --preset "$preset" || failed+=("$preset")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED presets: ${failed[*]}" >&2
  exit 1
fi
echo "all test presets passed: ${presets[*]}"
