#!/usr/bin/env bash
# Makes the release artefacts from the production presets (optional; the two
# commands are scripts/run.sh and scripts/test.sh):
#   build/linux/korvalinde_<version>_amd64.deb (+ .sha256)         preset linux
#   build/windows/dist/korvalinde-<version>-windows-x64/
#       Korvalinde.exe, SHA256SUMS                                  preset windows
# The version is project(VERSION) in CMakeLists.txt. Nothing is signed here:
# README.md says how a maker signs Korvalinde.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
jobs=$(nproc)

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
(cd build/linux && cpack -G DEB)

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target dist

# The production package gets the test's lintian check where lintian is at hand
# (scripts/install-deps.sh all installs it): no errors, no warnings.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning build/linux/korvalinde_*_amd64.deb
fi

echo "Release artefacts:"
ls -1 build/linux/korvalinde_*_amd64.deb build/windows/dist/korvalinde-*-windows-x64/*
