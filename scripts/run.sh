#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its program folder.
# Without a display, it starts it on a virtual display of its own (Xvfb) that ends after it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
prog="${VELMORA_BUILD_DIR:-$root/build}/program/Velmora"
if [ ! -x "$prog" ]; then
  echo "Built. The program itself is not part of this build yet (no $prog)."
  exit 0
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$prog" "$@"
fi

# The virtual display lets in only the program, by a cookie of its own. The display runs in a
# session of its own and its keeper ignores the signals that end a job, so that Ctrl+C at the
# terminal or a polite kill of the job (timeout's) reaches the program alone: it closes the show as
# the close command does, and only once it has ended (its end closes descriptor 9, which it holds
# unknowing) does the display end too. This script becomes the program, so that its status, and a
# polite kill of it, are the program's.
folder=$(mktemp -d "${TMPDIR:-/tmp}/velmora-display.XXXXXX")
od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$folder/cookie"
: >"$folder/auth"
xauth -q -f "$folder/auth" add :0 . "$(cat "$folder/cookie")"
mkfifo "$folder/ready"
exec 9> >(
  trap '' INT TERM HUP
  setsid Xvfb -displayfd 3 -auth "$folder/auth" -nolisten tcp -screen 0 1280x1024x24 \
    3>"$folder/ready" </dev/null >/dev/null 2>&1 &
  server=$!
  cat >/dev/null
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$folder"
)
read -r number <"$folder/ready" || true
if [ -z "${number:-}" ]; then
  echo "velmora: the virtual display (Xvfb) did not start" >&2
  exit 1
fi
xauth -q -f "$folder/auth" add ":$number" . "$(cat "$folder/cookie")"
DISPLAY=":$number" XAUTHORITY="$folder/auth" exec "$prog" "$@"
