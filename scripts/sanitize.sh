#!/usr/bin/env bash
# Builds the engine, the plug-ins, the program and their tests under a sanitizer with g++ into
# build-<kind>/ and runs tests there, each test in its own process (CTest).
#
#   scripts/sanitize.sh thread|address [CTEST ARGS...]
#
# thread: ThreadSanitizer over the whole suite (everything is built), the end-to-end show
# sessions among it. Reports from third-party libraries are suppressed by scripts/tsan.supp
# (each with its reason), and the threads Qt starts for itself go unchecked
# (scripts/tsan_qt_threads.cpp, linked into every program); the suite's tsan label checks that
# races of ours on memory Qt frees are still reported and Qt's own threads are not (tests/tsan).
# address: AddressSanitizer and LeakSanitizer over the program Velmora, every plug-in in
# program/DLLs and the rest of the program folder, and the tests of the media layers (media I/O
# and the DirectShow layer: movies of every kind and size, AVI files, the grabber, capture) and
# of the program (which start the instrumented program itself). Leaks inside third-party
# libraries are suppressed by scripts/lsan.supp (each with its reason).
# The tools that run during the build (skingen, flowtool, the shader and media generators, the
# test programs listing their tests) are instrumented too and run with the same suppressions, so
# a leak or race of ours in them fails the build step.
# Any other report is a fault of ours. Every report of the test run is kept in
# build-<kind>/sanitizer/ and summarised at the end, and the script fails when there is one or
# when a test fails.
#
# Environment: SANITIZE_JOBS (build and test processes, default the number of cores),
# SANITIZE_TARGETS (the targets built; by default all for thread; for address the program
# Velmora, velmora_program (the plug-ins and the program folder), test_mediaio,
# test_platform_dshow and test_app), SANITIZE_LABELS (a CTest label pattern; by default every
# label for thread, mediaio, platform/dshow and app for address), SANITIZE_BUILD_ONLY=1 (only
# configure and build: an instrumented tree for another script to run, no test),
# VELMORA_TIME_FACTOR (how much longer the tests' hang guards and CTest's limit per test are;
# default 3 for thread, 2 for address). The guards are sized for
# a busy machine running the plain build; the instrumented program is slower again
# (ThreadSanitizer five to fifteen times, AddressSanitizer about twice), and with a test on every
# core the two add up, so each sanitizer keeps a factor of its own. It stays small because the
# guards are minutes long already: a larger one only makes a hang take longer to be reported.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-}
case $kind in
  thread)
    flags="-fsanitize=thread"
    targets=${SANITIZE_TARGETS:-all}
    labels=${SANITIZE_LABELS:-.}
    factor=3
    ;;
  address)
    flags="-fsanitize=address"
    targets=${SANITIZE_TARGETS:-Velmora velmora_program test_mediaio test_platform_dshow test_app}
    labels=${SANITIZE_LABELS:-'^(mediaio|platform/dshow|app)$'}
    factor=2
    ;;
  *) echo "usage: scripts/sanitize.sh thread|address [ctest args...]" >&2; exit 2 ;;
esac
shift
build_dir=${VELMORA_SANITIZE_BUILD_DIR:-$root/build-$kind}
jobs=${SANITIZE_JOBS:-$(nproc)}
exe_flags=$flags
if [ "$kind" = thread ]; then
  # Every program leaves the threads Qt starts for itself unchecked (the file says why). The
  # object is named by its source, so that a change to it relinks every program.
  qt_threads=$root/scripts/tsan_qt_threads.cpp
  object=$build_dir/tsan_qt_threads-$(sha1sum < "$qt_threads" | cut -c1-12).o
  if [ ! -f "$object" ]; then
    mkdir -p "$build_dir"
    rm -f "$build_dir"/tsan_qt_threads-*.o
    g++ -std=c++20 -O1 -g -fPIC -fno-exceptions -Wall -Wextra -Werror $flags -c "$qt_threads" -o "$object"
  fi
  exe_flags="$flags $object -Wl,--export-dynamic-symbol=pthread_create"
fi

export VELMORA_TIME_FACTOR=${VELMORA_TIME_FACTOR:-$factor}
# CTest's limit per test (a property of each test, set when it is configured) grows with the
# guards inside the tests.
test_timeout=$(awk -v f="$VELMORA_TIME_FACTOR" 'BEGIN { printf "%d", 900 * (f > 1 ? f : 1) }')

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
start=$(date +%s)
# -O1 keeps the reports' stacks whole at a fraction of -O0's run time.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "${launcher[@]}" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g $flags -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g $flags -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$exe_flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$flags" -DVELMORA_TEST_TIMEOUT="$test_timeout" -DVELMORA_SANITIZE="$kind" >/dev/null
# The tools the build runs are instrumented as well: the same suppressions hold for them, and
# their reports go to the build's output, where the step that failed shows them.
user_tsan=${TSAN_OPTIONS:-} user_asan=${ASAN_OPTIONS:-} user_lsan=${LSAN_OPTIONS:-}
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp exitcode=66 $user_tsan"
export ASAN_OPTIONS="exitcode=66 detect_leaks=1 $user_asan"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0 $user_lsan"
# shellcheck disable=SC2086  # the targets are words
cmake --build "$build_dir" -j "$jobs" --target $targets
built=$(date +%s)
if [ "${SANITIZE_BUILD_ONLY:-0}" = 1 ]; then
  echo "$kind sanitizer: build $((built - start)) s, no tests (SANITIZE_BUILD_ONLY); program in $build_dir/program"
  exit 0
fi

reports=$build_dir/sanitizer
rm -rf "$reports"
mkdir -p "$reports"
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# exitcode: a test with a report fails in CTest too; log_path: one file per process.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp log_path=$reports/report exitcode=66 history_size=4 second_deadlock_stack=1 $user_tsan"
export ASAN_OPTIONS="log_path=$reports/report exitcode=66 detect_leaks=1 $user_asan"
status=0
(cd "$build_dir" && ctest --output-on-failure -j "$jobs" -L "$labels" "$@") || status=$?
ran=$(date +%s)

shopt -s nullglob
files=("$reports"/report.*)
if [ ${#files[@]} -gt 0 ]; then
  echo
  echo "== $kind sanitizer reports (${#files[@]} processes; full stacks in $reports) =="
  # one line per distinct report: its kind and the first frames of our own code
  for f in "${files[@]}"; do
    awk '/^(==[0-9]+==)?(WARNING|ERROR): (Thread|Address|Leak)Sanitizer:/ {kind=$0; sub(/^==[0-9]+==/, "", kind); sub(/ \(pid=[0-9]+\)/, "", kind); n=0; frames=""; next}
         kind && /^ +#[0-9]+ / && $0 !~ /\/usr\/(include|lib)\// && n < 2 {frames=frames " | " $2 " " $NF; n++}
         kind && /^SUMMARY:/ {print kind frames; kind=""}' "$f"
  done | sort | uniq -c | sort -rn
  status=1
fi
echo "$kind sanitizer: build $((built - start)) s, tests $((ran - built)) s"
exit $status
