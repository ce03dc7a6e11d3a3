#!/usr/bin/env bash
# Runs the core and program tests again and again on a machine kept busy: while CTest runs them
# side by side, busy loops (twice as many as cores) take every core, so each test gets a fraction
# of the time it gets alone. A test that judges states passes; one that counts what happened in
# a fixed time does not. Reports the tests passed in each run; fails unless every run passes.
#
#   scripts/test_under_load.sh [RUNS] [CTEST ARGS...]     (RUNS: default 5)
#
# The tests run as CI runs them, at their default time factor: their deadlines are hang guards
# long enough for a machine this busy, so the script sets no VELMORA_TIME_FACTOR of its own.
#
# Environment: LOAD_JOBS (tests at once, default the number of cores), LOAD_SPINNERS (busy
# loops, default twice the cores), LOAD_LABELS (the CTest labels, default core, app and app/ui),
# VELMORA_BUILD_DIR (default build/; the labels' tests are built first).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
[ $# -gt 0 ] && shift
cores=$(nproc)
jobs=${LOAD_JOBS:-$cores}
spinners=${LOAD_SPINNERS:-$((2 * cores))}
labels=${LOAD_LABELS:-'^(core|app|app/ui)$'}
build_dir=${VELMORA_BUILD_DIR:-$root/build}

"$root/scripts/build.sh" --target test_core test_app test_app_ui >/dev/null
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
logs=$build_dir/load
mkdir -p "$logs"

# The busy loops and CTest are this script's children, each ended by its own id however the
# script ends. CTest runs in the background so that a signal reaches the script at once; an
# interrupt makes it end the tests it runs.
pids=()
ctest_pid=
stop_children() {
  if [ -n "$ctest_pid" ]; then
    kill -INT "$ctest_pid" 2>/dev/null || true
    wait "$ctest_pid" 2>/dev/null || true
  fi
  ctest_pid=
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap stop_children EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < spinners; i++)); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

echo "load: $spinners busy loops on $cores cores, $jobs tests at once, $runs runs, time factor ${VELMORA_TIME_FACTOR:-1} (logs in $logs)"
passed_runs=0
for ((run = 1; run <= runs; run++)); do
  log=$logs/run-$run.log
  start=$(date +%s)
  status=0
  (cd "$build_dir" && exec ctest --output-on-failure -j "$jobs" -L "$labels" "$@") >"$log" 2>&1 &
  ctest_pid=$!
  wait "$ctest_pid" || status=$?
  ctest_pid=
  seconds=$(($(date +%s) - start))
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
  echo "run $run: $summary ($seconds s, load $load)"
  if [ "$status" -eq 0 ]; then
    passed_runs=$((passed_runs + 1))
  else
    sed -n '/^The following tests FAILED:/,$p' "$log" | grep -v '^Errors while running' || true
  fi
done
stop_children
echo "$passed_runs passed, $((runs - passed_runs)) failed (runs under load)"
[ "$passed_runs" -eq "$runs" ]
