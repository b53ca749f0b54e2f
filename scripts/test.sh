#!/usr/bin/env bash
# Builds Kelmo and runs the whole test suite twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Tests that draw run on a
# private Xvfb display (1280x1024x24).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

display=
for n in $(seq 140 199); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
failed=$(mktemp)
trap 'kill $xvfb 2>/dev/null || true; rm -f "$failed"' EXIT
# Runs ctest in a build folder; a failure is remembered with the names of what failed.
run_ctest() {
  local dir=$1; shift
  if ! (cd "$dir" && ctest "$@"); then
    status=1
    local log="$dir/Testing/Temporary/LastTestsFailed.log"
    if [ -s "$log" ]; then sed "s|^|$(basename "$dir"): |" "$log" >>"$failed"
    else echo "$(basename "$dir"): ctest $*" >>"$failed"; fi
  fi
}

echo "== normal build"
"$root/scripts/build.sh" "$root/build-test"
run_ctest "$root/build-test" -j2 --output-on-failure --timeout 300

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build-asan" -DKELMO_SANITIZE=ON
# Tests without a window run with leak checking. The Mesa driver allocates a little
# memory that it never frees and unloads itself when the window closes, so its
# leaks cannot even be named for a suppression: tests with a window run with
# AddressSanitizer's other checks but without the leak check.
run_ctest "$root/build-asan" -j2 --output-on-failure --timeout 600 -LE display
ASAN_OPTIONS=detect_leaks=0 run_ctest "$root/build-asan" -j2 --output-on-failure --timeout 600 -L display

# Name what failed at the end, where the tail of a long log shows it.
if [ $status -ne 0 ]; then
  echo "== failed"
  cat "$failed"
fi
exit $status
