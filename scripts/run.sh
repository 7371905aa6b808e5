#!/usr/bin/env bash
# Installs what is missing, builds the Linux program against the local demo
# application and runs both. Closing the window ends the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset linux-dev >/dev/null
cmake --build --preset linux-dev -j "$(nproc)"

# The demo serves the linux-dev build's application address (http://127.0.0.1:PORT).
address=$(sed -n 's/^KORVALINDE_APP_ADDRESS:[A-Z]*=//p' build/linux-dev/CMakeCache.txt)
port=${address##*:}
python3 demo/server.py --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.1
done

program=build/linux-dev/src/gtk/korvalinde
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running Korvalinde under Xvfb (nothing to see; Ctrl+C ends it)." >&2
  xvfb-run -a -s "-screen 0 1600x1000x24" "$program"
else
  "$program"
fi
