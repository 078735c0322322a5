#!/usr/bin/env bash
# Installs what is missing, builds into ./build and runs the suite:
#   1. every test in a process of its own (ctest);
#   2. every test program once whole, all its tests in one process, in the
#      environment's locale and again under de_DE.UTF-8;
# With --sanitizers (.ci/run passes it; CI=true in the environment does the
# same) two more passes follow, each in a build folder of its own:
#   3. the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-sanitize/), every test in a process of its own;
#   4. the test programs of the libraries that run threads (base, model,
#      predict, io, service) and the desktop program's worker tests under
#      ThreadSanitizer (build-tsan/), each program once whole.
# A pass that fails does not stop the passes after it (a build that fails
# stops its own tests); the script fails at the end if any did. Every pass
# reports its minutes at the end.
set -euo pipefail
cd "$(dirname "$0")"

sanitizers=""
if [ -n "${CI:-}" ]; then sanitizers=1; fi
for arg in "$@"; do
  case "$arg" in
    --sanitizers) sanitizers=1 ;;
    *) echo "usage: $0 [--sanitizers]" >&2; exit 2 ;;
  esac
done

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
timings=()
failures=()
# pass <name> <command...>: runs the command as one pass and times it.
pass() {
  local name="$1" began=$SECONDS status=0
  shift
  echo "=== $name"
  "$@" || status=$?
  local s=$((SECONDS - began))
  timings+=("$(printf '%-36s %3d min %02d s%s' "$name" $((s / 60)) $((s % 60)) \
    "$( ((status)) && echo '  FAILED' || true)")")
  if ((status)); then failures+=("$name"); fi
  return $status
}
report() {
  if ((${#timings[@]})); then
    echo "=== Minutes per pass"
    printf '%s\n' "${timings[@]}"
  fi
  if ((${#failures[@]})); then
    echo "=== Failed: ${failures[*]}"
    exit 1
  fi
}
trap report EXIT

# Runs each program given (paths) once, whole, with the arguments after "--",
# up to $jobs at a time, with every signal at its default as under ctest
# (under nohup a test that raises SIGHUP would otherwise see it ignored).
# Each leaves its output in <program>.whole.log; that of a program that fails
# is shown.
run_whole() {
  local programs=() args=()
  while (($#)) && [ "$1" != "--" ]; do programs+=("$1"); shift; done
  if (($#)); then shift; args=("$@"); fi
  printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} sh -c \
    'env --default-signal "$0" "$@" > "$0.whole.log" 2>&1; echo $? > "$0.whole.rc"' {} "${args[@]}"
  local p rc passed=0 failed=0
  for p in "${programs[@]}"; do
    rc="$(cat "$p.whole.rc" 2>/dev/null || echo none)"
    if [ "$rc" = 0 ]; then
      passed=$((passed + 1))
      echo "passed whole: ${p##*/} ($(grep -c '^\[       OK \]' "$p.whole.log") tests)"
    else
      failed=$((failed + 1))
      echo "FAILED whole: ${p##*/} (exit $rc), the end of $p.whole.log:"
      tail -n 60 "$p.whole.log"
    fi
  done
  echo "whole: $passed passed, $failed failed"
  ((failed == 0))
}

test_programs() {
  local dir="$1"
  find "$dir" -maxdepth 1 -type f -name 'test_*' -executable | sort
}

ctest_all() { (cd "$1" && ctest --output-on-failure --parallel "$jobs" --timeout "$2"); }

pass "build" scripts/setup.sh || exit 1
pass "tests, one process each" ctest_all build 600 || true
mapfile -t whole < <(test_programs build)
pass "test programs, each once whole" run_whole "${whole[@]}" || true
# Once more under a comma-decimal locale: the texts the program promises must
# not follow the environment's number or message categories by accident.
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  german() { LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 run_whole "$@"; }
  pass "test programs, whole, LANG=de_DE.UTF-8" german "${whole[@]}" || true
fi

if [ -z "$sanitizers" ]; then exit 0; fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# Its programs carry their sanitizer options (cmake/SanitizerOptions.cpp).
if pass "address+undefined: build" scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Release \
  -DPELNORA_SANITIZE=address,undefined "${launcher[@]}"; then
  pass "address+undefined: tests" ctest_all build-sanitize 900 || true
fi

# The ThreadSanitizer pass: the test programs of the libraries that run
# threads, each once whole, and of the desktop program the tests that hand
# work between worker threads and the GUI thread.
# Run whole (less the tests left out below):
tsan_whole=(test_base test_model test_predict test_io test_service)
tsan_programs=("${tsan_whole[@]}" test_app test_programs)
tsan_app_filter='MainWindowTest.WorkerDeliveriesRunOnTheGuiThreadInOrder'
tsan_app_filter+=':MainWindowTest.ProgressMonitorAndRepaintAskedForByAWorkerRunOnTheGuiThread'
tsan_app_filter+=':MainWindowTest.GroupNameQuestionOfAWorkerIsAskedOnTheGuiThread'
tsan_app_filter+=':WindowList.WorkerThreadCallsRunOnTheGuiThread'
tsan_app_filter+=':MainWindowExit.EndsTheProcessWhileAWorkerThreadStillRuns'
# Left out: the tests that fork (a forked child of a program with threads is
# beyond ThreadSanitizer; the project test skips itself under every sanitizer
# anyway), and the import through the import dialog, whose worker's end
# races, inside Qt's signal bookkeeping, with the dialog closing: Qt guards
# that with its own mutexes, and no function of it can be named.
tsan_skip='OwnFiles.SignalsDuringAWriteRemoveTheRunsOwnFiles'
tsan_skip+=':ProjectFileTest.LackOfMemoryIsALoadErrorAndLargeProjectsOpen'

tsan_run() {
  local status=0
  run_whole "${tsan_whole[@]/#/build-tsan/}" -- "--gtest_filter=-$tsan_skip" || status=1
  run_whole build-tsan/test_app -- "--gtest_filter=$tsan_app_filter" || status=1
  # The renderer and the generator, each test in a process of its own: a
  # QProcess child starts with a vfork-like clone that shares the test's
  # memory, and ThreadSanitizer's state of the test's main thread is no longer
  # right after it, so a test that starts a program and then works with
  # threads itself is left out.
  (cd build-tsan && ctest --output-on-failure --parallel "$jobs" --timeout 900 \
    -R '^(EMBL2Kavodra|ProteomeGenerator)\.' -E 'SecondRunOnAFolderInUseRefuses') || status=1
  return $status
}
if pass "thread: build" scripts/setup.sh build-tsan -DCMAKE_BUILD_TYPE=Release \
  -DPELNORA_SANITIZE=thread "${launcher[@]}" --target "${tsan_programs[@]}"; then
  pass "thread: tests" tsan_run || true
fi
