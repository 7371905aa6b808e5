#!/usr/bin/env bash
# Installs what is missing, builds the Linux program against the local demo
# application and runs both; closing the window stops the demo server too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset linux-dev >/dev/null
cmake --build --preset linux-dev -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target korvalinde

python3 demo/server.py --port 47613 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
# The program loads the application at once, so wait until the server answers.
for _ in $(seq 50); do
  python3 -c 'import socket; socket.create_connection(("127.0.0.1", 47613), 0.2)' 2>/dev/null && break
  sleep 0.1
done
build/linux-dev/src/gtk/korvalinde
