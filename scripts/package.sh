#!/usr/bin/env bash
# Makes the release artefacts from the production presets (optional; the two
# commands are scripts/run.sh and scripts/test.sh), as two CMake workflows
# run at the same time:
#   build/linux/korvalinde_<version>_amd64.deb (+ .sha256)         workflow linux-package
#   build/windows/dist/korvalinde-<version>-windows-x64/
#       Korvalinde.exe, SHA256SUMS                                  workflow windows-dist
# The version is project(VERSION) in CMakeLists.txt. Nothing is signed here:
# README.md says how a maker signs Korvalinde.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/workflows.sh

bash scripts/install-deps.sh package
export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
run_workflows linux-package windows-dist

# The production package gets the test's lintian check where lintian is at hand
# (scripts/install-deps.sh all installs it): no errors, no warnings.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning build/linux/korvalinde_*_amd64.deb
fi

echo "Release artefacts:"
ls -1 build/linux/korvalinde_*_amd64.deb build/windows/dist/korvalinde-*-windows-x64/*
