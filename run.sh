#!/usr/bin/env bash
# Builds the client and what its run needs and runs it on the demo installation, with the
# development server on this machine's loopback as its login, hall, picture and
# video servers. Installs the Debian packages it needs first
# (tools/setup/install-deps.sh). The server stops when the client ends.
#
# With a display the client shows its login dialog: log in as "demo" with the
# password "demo123". Without one (no DISPLAY or WAYLAND_DISPLAY) it runs on
# SDL's offscreen driver, logs in by itself and writes pictures of the login
# dialog and of the hall to build/release/bin/login.png and hall.png before it
# ends.
#
# Arguments go to the client: "./run.sh --hall content/demo/hall [--watch]"
# runs the demo with the hall's source folder standing over its packages (F5
# reloads it; docs/authoring.md). The folder is taken from where run.sh is called.
set -euo pipefail
args=()
while [[ $# -gt 0 ]]; do
  if [[ "$1" == "--hall" && $# -ge 2 ]]; then
    args+=("$1" "$(realpath -- "$2")")
    shift 2
  else
    args+=("$1")
    shift
  fi
done
set -- ${args[@]+"${args[@]}"}
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup/install-deps.sh
cmake --preset release >/dev/null
# Only what the run needs (the "run_demo" target): ./test.sh builds the rest.
cmake --build --preset release --target run_demo
bin=build/release/bin
login_port=19001 # the port of the demo's "server.luac" lines

log="$(mktemp -t devserver.XXXXXX.log)"
"$bin/devserver" --login "$login_port" --accounts "$bin/accounts.txt" \
  --hall 0 --pic 0 --video 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "login listening" "$log" && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$log" >&2
    echo "run.sh: the development server did not start (is port $login_port taken?)" >&2
    exit 1
  fi
  sleep 0.1
done
echo "run.sh: development server running (log: $log)"

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  echo "run.sh: no display; logging in as demo by itself and writing $bin/hall.png"
  "$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1
  rm -f "$bin/hall.png" "$bin/login.png"
  TESSEL_LOGIN_SCREENSHOT=login.png TESSEL_HALL_SCREENSHOT=hall.png "$bin/client" -n "$@"
  # The demo installation is left as a user would find it: no auto-login.
  "$bin/democonfig" --dir "$bin" --account demo --password demo123 --line DX1 --no-auto-login
  if [[ -f "$bin/hall.png" ]]; then
    echo "run.sh: the hall ran; pictures of the login dialog and the hall: $bin/login.png, $bin/hall.png"
  else
    echo "run.sh: no picture of the hall was written" >&2
    exit 1
  fi
else
  "$bin/client" -n "$@"
fi
