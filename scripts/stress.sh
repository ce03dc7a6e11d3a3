#!/usr/bin/env bash
# Plays many whole shows of the built program on a crowded machine: several shows at once, each on
# a virtual display of its own from a copy of the program folder, beside a busy loop per core
# (tests/app/stress_show_test.cpp says what a show does). Every show must end with status 0; a
# crash, an abort, a hang or a sanitizer report fails the run, and the failed show's folder is
# kept with its logs, its core file and the stacks of every thread.
#
#   scripts/stress.sh [--mode plain|malloc-check|address|thread] [--hugepages on|off]
#                     [--shows N] [--at-once P] [--time-limit S] [--no-busy] [--out DIR]
#
# Modes (default plain):
#   plain         the build in build/;
#   malloc-check  the same with glibc's checking allocator (libc_malloc_debug preloaded,
#                 MALLOC_CHECK_=3, MALLOC_PERTURB_): a corrupted chunk aborts at once;
#   address       the program and every plug-in under AddressSanitizer (build-address/);
#   thread        the same under ThreadSanitizer (build-thread/; scripts/tsan.supp leaves out the
#                 third-party libraries, each with its reason).
# --hugepages off starts the program with GLIBC_TUNABLES=glibc.malloc.hugetlb=0 (4 KiB pages);
# on (the default) lets it start itself again with huge pages for large blocks, as it does.
# --shows N (default 20) in all, --at-once P (default half the cores) shows side by side.
# --time-limit S: the whole run's limit in seconds once the build is done; by default 600 s a
# round of shows (shows / at-once, rounded up) and 300 s more, times the mode's time factor: a
# show takes a minute or two, and one that hangs about two hang guards before it is given up.
# A run over its limit ends its shows and fails with the results it has, and the shows still
# playing are kept as they were (timeout-*/).
# The run fails unless every show of --shows was played and counted, each with status 0.
# Results go to DIR (default /tmp/velmora_stress/<mode>-<hugepages>): results.txt has a line per
# show, and show-*/ the failed ones.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=plain
hugepages=on
shows=20
at_once=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
busy=1
out=
time_limit=
while [ $# -gt 0 ]; do
  case $1 in
    --mode) mode=$2; shift 2 ;;
    --hugepages) hugepages=$2; shift 2 ;;
    --shows) shows=$2; shift 2 ;;
    --at-once) at_once=$2; shift 2 ;;
    --time-limit) time_limit=$2; shift 2 ;;
    --no-busy) busy=0; shift ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: scripts/stress.sh [--mode plain|malloc-check|address|thread] [--hugepages on|off]" \
            "[--shows N] [--at-once P] [--time-limit S] [--no-busy] [--out DIR]" >&2; exit 2 ;;
  esac
done
out=${out:-/tmp/velmora_stress/$mode-hugepages-$hugepages}

"$root/scripts/deps.sh"
program_env=()
case $mode in
  plain|malloc-check)
    build_dir=${VELMORA_BUILD_DIR:-$root/build}
    VELMORA_BUILD_DIR=$build_dir "$root/scripts/build.sh" --target Velmora velmora_program test_app >/dev/null
    factor=1
    if [ "$mode" = malloc-check ]; then
      debug_malloc=$(ldconfig -p | awk '/libc_malloc_debug\.so\.0 .*x86-64/ && !found {print $NF; found = 1}')
      [ -n "$debug_malloc" ] || { echo "libc_malloc_debug.so.0 not found" >&2; exit 1; }
      # 3: report a corrupted chunk and abort; the perturb byte fills freed and new blocks, so a
      # read after a free sees garbage rather than the old value.
      program_env+=("LD_PRELOAD=$debug_malloc" MALLOC_CHECK_=3 MALLOC_PERTURB_=165)
    fi
    ;;
  address|thread)
    build_dir=${VELMORA_SANITIZE_BUILD_DIR:-$root/build-$mode}
    SANITIZE_BUILD_ONLY=1 VELMORA_SANITIZE_BUILD_DIR=$build_dir \
      SANITIZE_TARGETS="${SANITIZE_TARGETS:-Velmora velmora_program test_app}" \
      "$root/scripts/sanitize.sh" "$mode" >/dev/null
    if [ "$mode" = address ]; then
      factor=2
      export ASAN_OPTIONS="detect_leaks=1 exitcode=66 ${ASAN_OPTIONS:-}"
      export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
    else
      factor=3
      export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp exitcode=66 history_size=4 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
    fi
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
case $hugepages in
  on) ;;
  off) program_env+=("GLIBC_TUNABLES=glibc.malloc.hugetlb=0") ;;
  *) echo "--hugepages on|off" >&2; exit 2 ;;
esac
driver=$build_dir/tests/test_app
[ -x "$driver" ] || { echo "no $driver: the build did not make the show driver" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
pids=()
runs=()
cleanup() {
  for pid in "${runs[@]}" "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM
if [ "$busy" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    ( trap 'exit 0' TERM; while :; do :; done ) &
    pids+=($!)
  done
fi

export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export VELMORA_TIME_FACTOR=${VELMORA_TIME_FACTOR:-$factor}
export VELMORA_STRESS_OUT=$out VELMORA_STRESS_ENV="${program_env[*]:-}"
rounds=$(( (shows + at_once - 1) / at_once ))
time_limit=${time_limit:-$(awk -v r="$rounds" -v f="$VELMORA_TIME_FACTOR" 'BEGIN { printf "%d", (600 * r + 300) * f }')}
start=$(date +%s)
seed=$(( start % 1000000 * 1000 ))
for i in $(seq 0 $(( at_once - 1 ))); do
  n=$(( shows / at_once + (i < shows % at_once ? 1 : 0) ))
  [ "$n" -gt 0 ] || continue
  # exec: the driver is the job itself, so the time limit ends it (and with it its displays and
  # programs, which end with the thread that started them).
  ( cd "$out" && VELMORA_STRESS_SHOWS=$n VELMORA_STRESS_SEED=$(( seed + i * 100 )) \
      exec "$driver" --gtest_filter='StressShow.*' > "$out/driver-$i.log" 2>&1 ) &
  runs+=($!)
done
# At the time limit the drivers are ended (and with them their displays and programs).
timed_out=0
trap 'timed_out=1; for pid in "${runs[@]}"; do kill "$pid" 2>/dev/null || true; done' USR1
( trap 'kill "$nap" 2>/dev/null; exit 0' TERM; sleep "$time_limit" & nap=$!; wait "$nap"; kill -USR1 $$ ) &
pids+=($!)
failed=0
# A wait the time limit interrupts returns at once; the second pass waits for the ended drivers.
for pid in "${runs[@]}"; do wait "$pid" || failed=1; done
for pid in "${runs[@]}"; do wait "$pid" 2>/dev/null || true; done
if [ "$timed_out" = 1 ]; then
  # The shows still playing are kept as they were: each driver names the folder of the show it
  # plays before it starts it. The media a driver made for its shows go.
  for i in "${!runs[@]}"; do
    rm -rf "${TMPDIR:-/tmp}/velmora_stress_media_${runs[$i]}"
    line=$(grep '^playing ' "$out/driver-$i.log" 2>/dev/null | tail -n 1 || true)
    [ -n "$line" ] || continue
    show_seed=$(sed -n 's/.* seed=\([0-9]*\).*/\1/p' <<<"$line")
    folder=$(sed -n 's/.* folder=\(.*\)$/\1/p' <<<"$line")
    grep -q " seed=$show_seed " "$out/results.txt" 2>/dev/null && continue
    if [ -d "$folder" ]; then mv "$folder" "$out/timeout-$show_seed" || true; fi
    echo "TIMEOUT seed=$show_seed still playing at the time limit kept=$out/timeout-$show_seed" >> "$out/results.txt"
  done
fi
runs=()
cleanup
trap - EXIT INT TERM

count() { grep -c "^$1 " "$out/results.txt" 2>/dev/null || true; }
ok=$(count ok)
bad=$(count FAILED)
ok=${ok:-0} bad=${bad:-0}
echo "stress $mode, huge pages $hugepages: $shows shows asked, $ok ended with status 0, $bad failed," \
     "$(( $(date +%s) - start )) s, load $(cut -d' ' -f1-3 /proc/loadavg) ($out)"
grep -E '^(FAILED|TIMEOUT) ' "$out/results.txt" 2>/dev/null || true
status=0
if [ "$timed_out" = 1 ]; then
  echo "the time limit of $time_limit s was reached (--time-limit)"
  status=1
fi
if [ "$(( ok + bad ))" != "$shows" ]; then
  echo "$(( ok + bad )) of $shows shows were counted: see $out/driver-*.log"
  status=1
fi
[ "$failed" = 0 ] && [ "$bad" = 0 ] || status=1
exit $status
