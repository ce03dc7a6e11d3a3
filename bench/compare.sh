#!/usr/bin/env bash
# Benchmarks of an older revision against this tree's, taken in the same run.
#
#   bench/compare.sh OLD_REV [FILTER]
#
# OLD_REV is exported into a scratch tree (build-compare/ beside build/) and built there through
# ccache; this tree is built into build/. Every benchmark source of this tree is built against the
# old libraries as well, so both sides run the same cases; a source that does not build there
# falls back to the old revision's own copy of it, or runs on the new side only. Old and new
# programs then run by turns, REPS times each (the order swapped every turn, so drift in the
# machine's load falls on both), and the medians are printed with new / old.
#
# FILTER is Google Benchmark's --benchmark_filter (a regular expression over the cases' names).
# Environment: REPS (default 5), BENCHES (the benchmark programs to run, e.g. "engine_frame
# text_label"; default all), JOBS (build jobs, default 4), LP_NUM_THREADS (the software
# rasterizer's threads, default 4). The medians' raw runs stay in build-compare/results/.
set -euo pipefail

if [[ $# -lt 1 || $1 == -h || $1 == --help ]]; then
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
old_rev=$1
filter=${2:-.}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${COMPARE_DIR:-$root/build-compare}
reps=${REPS:-5}
jobs=${JOBS:-4}
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

old_sha=$(git -C "$root" rev-parse --verify "$old_rev^{commit}")
old_src=$scratch/src
# The build sits inside the source as in a worktree, so ccache's relative paths match its builds.
old_build=$old_src/build
new_build=${VELMORA_BUILD_DIR:-$root/build}
results=$scratch/results
mkdir -p "$scratch" "$results"

# ---- the old tree, exported afresh when the revision changes
if [[ ! -f $scratch/rev || $(cat "$scratch/rev") != "$old_sha" ]]; then
  echo "== exporting $old_rev (${old_sha:0:7}) into $old_src"
  rm -rf "$old_src"
  mkdir -p "$old_src"
  git -C "$root" archive "$old_sha" | tar -x -C "$old_src"
  echo "$old_sha" >"$scratch/rev"
fi
# Keep the old revision's own benchmark sources aside once, then lay this tree's over them.
if [[ ! -d $scratch/old-bench ]]; then
  cp -r "$old_src/bench" "$scratch/old-bench"
fi
cp "$root"/bench/*.cpp "$old_src/bench/"
# The headers this tree's benchmarks share with the tests (the headless device and the like) go
# beside the sources, where an include in quotes finds them first, so older trees without them
# build the same cases.
cp "$root"/tests/support/*.h "$old_src/bench/"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build_type=${VELMORA_BUILD_TYPE:-RelWithDebInfo}

benches=()
if [[ -n ${BENCHES:-} ]]; then
  read -r -a benches <<<"$BENCHES"
else
  for src in "$root"/bench/*.cpp; do benches+=("$(basename "$src" .cpp)"); done
fi

# Only the benchmarks and what they load at run time: the program folder's plug-ins and files.
program_targets() {
  ninja -C "$1" -t targets all | sed -n 's|^\(program/[^:]*\):.*|\1|p' | grep -v '/CMakeFiles/' | grep -E '/[^/]+\.[A-Za-z0-9]+$' || true
}

echo "== building this tree's benchmarks in $new_build"
cmake -S "$root" -B "$new_build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}" >/dev/null
mapfile -t wanted < <(program_targets "$new_build")
ninja -C "$new_build" -j"$jobs" "${wanted[@]}" "${benches[@]/#/bench_}" >"$results/new-build.log" 2>&1 || {
  echo "this tree's benchmarks do not build: $results/new-build.log" >&2
  exit 1
}

echo "== building $old_rev's program folder in $old_build"
cmake -S "$old_src" -B "$old_build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}" >/dev/null
mapfile -t wanted < <(program_targets "$old_build")
ninja -C "$old_build" -j"$jobs" "${wanted[@]}" >"$results/old-build.log" 2>&1 || {
  echo "$old_rev's program folder does not build: $results/old-build.log" >&2
  exit 1
}

declare -A old_note=()
for name in "${benches[@]}"; do
  target=bench_$name
  if ninja -C "$old_build" -j"$jobs" "$target" >"$results/$name.old-build.log" 2>&1; then
    old_note[$name]="this tree's source"
    continue
  fi
  if [[ -f $scratch/old-bench/$name.cpp ]]; then
    cp "$scratch/old-bench/$name.cpp" "$old_src/bench/$name.cpp"
    if ninja -C "$old_build" -j"$jobs" "$target" >>"$results/$name.old-build.log" 2>&1; then
      old_note[$name]="the old revision's own source"
      continue
    fi
  fi
  old_note[$name]="none (does not build there: $results/$name.old-build.log)"
  rm -f "$old_build/bench/$target"
done

# ---- old and new by turns
echo "== load before the runs: $(uptime)"
for name in "${benches[@]}"; do
  new_bin=$new_build/bench/bench_$name
  old_bin=$old_build/bench/bench_$name
  [[ -x $new_bin ]] || continue
  echo "== $name (old side: ${old_note[$name]})"
  rm -f "$results/$name".{old,new}.*.json
  for ((r = 1; r <= reps; ++r)); do
    sides=(old new)
    ((r % 2 == 0)) && sides=(new old)
    for side in "${sides[@]}"; do
      bin=$new_bin
      if [[ $side == old ]]; then
        [[ -x $old_bin ]] || continue
        bin=$old_bin
      fi
      "$bin" --benchmark_filter="$filter" --benchmark_format=json \
        --benchmark_out="$results/$name.$side.$r.json" --benchmark_out_format=json >/dev/null 2>"$results/$name.$side.$r.log" ||
        echo "   ($side run $r failed: $results/$name.$side.$r.log)"
    done
  done
  python3 "$root/bench/compare_report.py" "$results" "$name"
done
echo "== load after the runs: $(uptime)"
