#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its program folder.
# Without a display, it starts under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
prog="${VELMORA_BUILD_DIR:-$root/build}/program/Velmora"
if [ ! -x "$prog" ]; then
  echo "Built. The program itself is not part of this build yet (no $prog)."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$prog" "$@"
fi
exec "$prog" "$@"
