#!/usr/bin/env bash
# Builds everything and runs the client on the demo installation.
# Installs the Debian packages it needs first (tools/setup/install-deps.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
exec "$bin/client" -n "$@"
