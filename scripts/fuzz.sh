#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan into build-fuzz/ and runs each
# for SECONDS (default 60), seeded from the stored corpus, the past findings and the sample media
# of the normal build's program folder. New inputs that add coverage go to build-fuzz/corpus/;
# a crash, leak, timeout or out-of-memory input is left in build-fuzz/findings/<target>/ and
# makes the script fail. Copy a finding into fuzz/findings/<target>/ once it is mended: the
# replay test then keeps it mended.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (FUZZ_JOBS targets at once, default 2)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
build_dir=${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
program_dir=${VELMORA_BUILD_DIR:-$root/build}/program
jobs=${FUZZ_JOBS:-2}

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (apt-get install clang libclang-rt-dev)" >&2; exit 2; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
targets=("$@")
build_targets=(fuzz_all)
[ ${#targets[@]} -gt 0 ] && build_targets=("${targets[@]/#/fuzz_}")
cmake --build "$build_dir" --target "${build_targets[@]}" -j "${FUZZ_BUILD_JOBS:-4}"

if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build_dir"/fuzz/fuzz_*; do targets+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi

# Seeds from the program folder's sample media, by the reader that takes them.
seed_from_program() {
  local target=$1 out=$2
  [ -d "$program_dir" ] || return 0
  local patterns=()
  case $target in
    texture) patterns=(Texture/* Picture/*) ;;
    dib) patterns=(Picture/*.bmp Skin/*.bmp) ;;
    qmx) patterns=(3DModel/*.qmx 3DModel/*.txt) ;;
    xfile) patterns=(3DModel/*.x) ;;
    swf_movie | swf_rewriter) patterns=(SWF/*.swf System/*.swf) ;;
    flow) patterns=(System/flow.dll) ;;
    ini) patterns=(velmora.ini) ;;
  esac
  local p f
  for p in "${patterns[@]}"; do
    for f in "$program_dir"/$p; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 1048576 ] && cp "$f" "$out/" || true
    done
  done
}

run_target() {
  local target=$1
  local corpus=$build_dir/corpus/$target seeds=$build_dir/seeds/$target findings=$build_dir/findings/$target
  mkdir -p "$corpus" "$seeds" "$findings"
  seed_from_program "$target" "$seeds"
  local dirs=("$corpus" "$seeds")
  for d in "$root/fuzz/corpus/$target" "$root/fuzz/findings/$target"; do [ -d "$d" ] && dirs+=("$d"); done
  local log=$build_dir/logs/$target.log
  mkdir -p "$build_dir/logs"
  local rc=0
  ( cd "$findings" && LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
      ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
      "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -max_len=262144 -print_final_stats=1 "${dirs[@]}" ) >"$log" 2>&1 || rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $rc -eq 0 ]; then
    echo "fuzz $target: ${seconds}s, $runs runs, no finding"
  else
    echo "fuzz $target: FINDING after $runs runs (exit $rc), see $log and $findings" >&2
  fi
  return $rc
}

status=0
running=0
pids=()
names=()
for target in "${targets[@]}"; do
  [ -x "$build_dir/fuzz/fuzz_$target" ] || { echo "fuzz.sh: no target $target" >&2; status=1; continue; }
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    running=$((running - 1))
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
