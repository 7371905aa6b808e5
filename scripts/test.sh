#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the core's unit
# tests (also under AddressSanitizer), the page-script tests in chromium, the
# Linux program end to end under Xvfb, Korvalinde.exe under Wine, the core's
# fuzzers for a few seconds each, and the release artefacts (the Debian
# package made from the linux-dev build, checked, installed with apt-get and
# started; the Windows dist folder).
#
# Each preset is one CMake workflow (configure, build, test; CMakePresets.json),
# and ctest runs each one's tests side by side. The two Linux workflows run one
# after the other, as their end-to-end tests are the ones that a crowded
# machine slows most and some give the program a fixed while; beside them run
# the Wine tests' and the fuzzers'.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/workflows.sh

bash scripts/install-deps.sh all
npm ci --prefix tests/page --no-audit --no-fund --loglevel=error
bash scripts/check-format.sh

cores=$(nproc)
# Three builds, then three test runs, share the processors: each gets about
# half of them, as none keeps its share busy all the time. (An end-to-end
# test counts for the processors its program keeps busy.)
export CMAKE_BUILD_PARALLEL_LEVEL=$((cores / 2 + 1))
export CTEST_PARALLEL_LEVEL=$(((cores + 1) / 2))
run_workflows "linux-asan linux-dev" windows fuzz
