#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the real Linux program
# (preset linux-dev) showing the demo application, under Xvfb, on a fresh
# profile. Needs the port of the build's application address free (as root:
# unshare -n sh -c 'ip link set lo up && scripts/screenshot.sh' gives it a
# network of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh all
cmake --preset linux-dev >/dev/null
cmake --build --preset linux-dev -j "$(nproc)" --target korvalinde

work=$(mktemp -d)
cleanup() {
  kill "${server:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

address=$(sed -n 's/^KORVALINDE_APP_ADDRESS:[A-Z]*=//p' build/linux-dev/CMakeCache.txt)
python3 demo/server.py --port "${address##*:}" >"$work/server.log" &
server=$!

# Inside Xvfb: start the program, wait until the page and its style sheet are
# loaded, let it paint, take the window, end the program.
export KORVALINDE_WORK="$work"
xvfb-run -a -s "-screen 0 1320x860x24 -noreset -nolisten tcp" bash -c '
  set -euo pipefail
  HOME="$KORVALINDE_WORK" XDG_DATA_HOME="$KORVALINDE_WORK/data" build/linux-dev/src/gtk/korvalinde &
  program=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Korvalinde\$" | head -n 1)
  for _ in $(seq 150); do
    grep -q "GET /style.css" "$KORVALINDE_WORK/server.log" && break
    sleep 0.1
  done
  grep -q "GET /style.css" "$KORVALINDE_WORK/server.log"
  sleep 1
  import -window "$window" "png:$KORVALINDE_WORK/window.png"
  kill "$program"
  wait "$program" || true
'

# Two thirds of the size and a palette of 64 colours keep it small and readable.
mkdir -p docs
convert "$work/window.png" -resize 880x -strip -colors 64 "PNG8:docs/screenshot.png"
echo "docs/screenshot.png: $(stat -c %s docs/screenshot.png) bytes"
