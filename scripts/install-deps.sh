#!/usr/bin/env bash
# Installs what building and testing Korvalinde needs on Debian: only what is
# missing, so a second run costs a few dpkg queries. Needs root (or sudo) on a
# machine that lacks a package.
set -euo pipefail

# One list per purpose; "all" is what the test command needs.
build_pkgs=(cmake g++ make pkg-config nlohmann-json3-dev libgtest-dev libgmock-dev
            libwebkit2gtk-4.1-dev
            nodejs npm)  # the page scripts' shortener, run when they are embedded
# The program's own package relations beside WebKitGTK's (src/gtk/Packaging.cmake), also those
# apt would install as recommended, which --no-install-recommends below leaves out.
program_pkgs=(gstreamer1.0-libav hunspell-nl hunspell-en-us)
run_pkgs=(xvfb xauth xdg-utils python3 "${program_pkgs[@]}")
windows_pkgs=(g++-mingw-w64-x86-64-win32 lld mingw-w64-tools binutils-mingw-w64-x86-64
              googletest  # its sources, built with MinGW for the core's unit tests under Wine
              wine wine64 xdotool x11-utils python3-pefile icoutils imagemagick
              zopfli)  # resources/make_artwork.py packs the icon images with it
test_pkgs=(chromium clang-format procps psmisc desktop-file-utils
           dbus-daemon at-spi2-core libglib2.0-bin  # a session bus, its accessibility bus, gdbus
           clang libclang-rt-14-dev  # clang and its libFuzzer: the fuzz preset
           ffmpeg)  # the test videos, made at test time
# Making the Debian package (dependencies read with dpkg-shlibdeps) and checking it.
package_pkgs=(dpkg-dev file gzip)
package_test_pkgs=(lintian appstream man-db)

case "${1:-all}" in
  run)     wanted=("${build_pkgs[@]}" "${run_pkgs[@]}") ;;
  package) wanted=("${build_pkgs[@]}" "${package_pkgs[@]}" g++-mingw-w64-x86-64-win32 lld mingw-w64-tools
                   binutils-mingw-w64-x86-64 python3) ;;
  all)     wanted=("${build_pkgs[@]}" "${run_pkgs[@]}" "${windows_pkgs[@]}" "${test_pkgs[@]}"
                   "${package_pkgs[@]}" "${package_test_pkgs[@]}") ;;
  *)       echo "usage: $0 [run|package|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  # Installed, or installed with triggers still to run (another package is being set up).
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq '^install ok (installed|triggers-awaited|triggers-pending)$' \
    || missing+=("$p")
done
# node and npm may come from outside Debian's packages on a developer machine.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  # Waits for another apt-get or dpkg on the machine rather than failing at once.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 \
    "${missing[@]}"
fi

# Every build embeds the page scripts through cmake/shorten (terser from the
# npm registry, as its lockfile says): installed again only when the
# lockfile changed since.
shortener="$(dirname "$0")/../cmake/shorten"
if ! cmp -s "$shortener/package-lock.json" "$shortener/node_modules/.installed-lock.json"; then
  npm ci --prefix "$shortener" --no-audit --no-fund --loglevel=error
  cp "$shortener/package-lock.json" "$shortener/node_modules/.installed-lock.json"
fi
