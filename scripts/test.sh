#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the core's unit
# tests (also under AddressSanitizer), the page-script tests in chromium, the
# Linux program end to end under Xvfb, Korvalinde.exe under Wine, the core's
# fuzzers for a few seconds each, and the release artefacts (the Debian
# package made from the linux-dev build, checked, installed with apt-get and
# started; the Windows dist folder).
#
# Each preset is one CMake workflow (configure, build, test; CMakePresets.json).
# The four run at the same time, and ctest runs each one's tests side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/workflows.sh

bash scripts/install-deps.sh all
npm ci --prefix tests/page --no-audit --no-fund --loglevel=error
bash scripts/check-format.sh

cores=$(nproc)
# Four builds, then four test runs, share the processors: each gets about
# half of them, as none keeps its share busy all the time. (An end-to-end
# test counts for the processors its program keeps busy.)
export CMAKE_BUILD_PARALLEL_LEVEL=$((cores / 2 + 1))
export CTEST_PARALLEL_LEVEL=$(((cores + 1) / 2))
run_workflows linux-asan linux-dev windows fuzz
