#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in their own build directory and
# runs each for a while on its corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]      default: 60 seconds, every fuzz/fuzz_*.cpp
#
# The committed seeds in fuzz/corpus/<target>/ are read but not added to: new inputs
# go to build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/. To fold useful
# finds back into the seeds, run the target with -merge=1 by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELMO_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKELMO_FUZZ=ON -DKELMO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2

mkdir -p "$build/artifacts"
# Undefined behaviour counts as a failure, as a crash does.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for t in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/$t
  work=$build/corpus/$t
  mkdir -p "$seeds" "$work"
  echo "== $t for ${seconds}s"
  # -close_fd_mask=1: the readers' progress lines on standard output would only slow it down.
  if ! "$build/bin/$t" -max_total_time="$seconds" -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds"; then
    echo "!! $t found a failure: see $build/artifacts/" >&2
    status=1
  fi
done
exit $status
