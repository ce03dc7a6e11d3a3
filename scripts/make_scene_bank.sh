#!/usr/bin/env bash
# Makes the sample scene bank (plugins/Sample.snf) again with the program itself: the built
# program folder is copied to a scratch folder without settings, as a first start sees it, and
# build/tools/make_scene_bank sets up, stores and saves the scenes there.
# Without a display, it runs under Xvfb. The build does not run it: it copies the committed file
# into the program folder. Each scene holds what the table in app/scenebank/SampleScenes.cpp sets
# over the layers' defaults, byte for byte the same on every run; the thumbnails are grabbed from
# the running pictures, so their pixels differ from one run to the next.
#   scripts/make_scene_bank.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tool="$build/tools/make_scene_bank"
[ -x "$tool" ] || { echo "no $tool: build first (scripts/build.sh)" >&2; exit 1; }

scratch=$(mktemp -d /tmp/velmora_scenes_XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cp -a "$build/program/." "$scratch/"
rm -f "$scratch/velmora.ini" "$scratch/velmora.log" "$scratch/Sample.snf" "$scratch/sbn.dat"

run=("$tool" "$scratch" "$scratch/Sample.snf")
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "${run[@]}"
cp "$scratch/Sample.snf" "$root/plugins/Sample.snf"
echo "wrote $root/plugins/Sample.snf"
