#!/usr/bin/env bash
# Reading speed: generates closed meshes of about 1 and 5 million triangles (binary
# and ASCII) and times `kelmo -query` beside `admesh` on the same files.
#   scripts/bench.sh [WORKDIR]        (default /tmp/kelmo-bench)
# Then the off-screen snapshot of the 1M binary mesh (outlines and flat shading, no display)
# beside the load alone (`kelmo -query` of the same file).
# Goals on a 2-core machine: 1M binary in at most 0.8 x `admesh -c`, 1M ASCII in at
# most 0.3 x `admesh`. Other benchmarks (drawing, picking) are Google Benchmark
# programs built with -DKELMO_BENCH=ON (see bench/).
#
# The batch check: 200 small parts (ASCII tori of about 5,000 triangles) through
# `kelmo -check -jobs 2` beside `-jobs 1` (goal on 2 cores: at least 1.8 x faster).
#
# With a display ($DISPLAY, 1280 x 1024), the first frame: from process start to the
# finished picture on the screen, Kelmo (outline display, its default) beside f3d (the
# Debian package, default options) on the same binary STL. Method (bench/frameprobe.cpp):
# each program is started once and left until the screen rectangle (100, 100) - (700,
# 600), inside both programs' windows, has not changed for three seconds; that is its
# finished picture. Then it is started RUNS more times, the rectangle is read with
# XGetImage every 2 ms, and the time from fork() to the first read that shows exactly
# the finished picture counts. Runs of the two programs alternate; medians and the
# ratio Kelmo / f3d are printed (goals: 0.6 at 1M, 0.8 at 5M). Then the same beside fstl,
# and the frame time of a drag (bench/dragprobe.cpp): see the end of the display part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/kelmo-bench}
mkdir -p "$work"
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
"$root/scripts/build.sh" "$root/build" -DKELMO_BENCH=ON
g++ -O2 -I"$root" -o "$work/mkmesh" "$root/bench/mkmesh.cpp"
for n in 1000000 5000000; do
  for kind in binary ascii; do
    f="$work/torus_${n}_${kind}.stl"
    [ -s "$f" ] || "$work/mkmesh" "$n" "$kind" "$f"
  done
done
# The 2,000-layer SLC part that bench_layers draws (KELMO_BENCH_SLC names another).
[ -s "$work/layers2000.slc" ] || "$root/build/bin/kelmo_samplegen" --layers "$work/layers2000.slc" >/dev/null
export ZELLIBDIR="$root/lib"
kelmo="$root/build/bin/kelmo"
cd "$work"
for n in 1000000 5000000; do
  runs=5; [ "$n" = 5000000 ] && runs=2
  echo "== $n triangles, binary"
  hyperfine -N --warmup 1 --runs $runs --export-markdown "bin_$n.md" \
    "$kelmo -query torus_${n}_binary.stl" "admesh -c torus_${n}_binary.stl" 2>/dev/null | grep -E "Time|±|faster|slower|^ "
  echo "== $n triangles, ASCII"
  hyperfine -N --warmup 1 --runs $runs --export-markdown "ascii_$n.md" \
    "$kelmo -query torus_${n}_ascii.stl" "admesh torus_${n}_ascii.stl" 2>/dev/null | grep -E "Time|±|faster|slower|^ "
done
# The 250 MB ASCII file beside the single-threaded reader Kelmo had before it read
# with two threads (commit 3598f9d, built once into $work/ref; goal: at most 0.6 x).
ref=3598f9d
if [ ! -x "$work/ref/bin/kelmo" ] && git -C "$root" cat-file -e "$ref^{commit}" 2>/dev/null; then
  rm -rf "$work/ref-src"
  git -C "$root" worktree add -f "$work/ref-src" "$ref" >/dev/null 2>&1 &&
    cmake -S "$work/ref-src" -B "$work/ref" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMO_TESTS=OFF >/dev/null &&
    cmake --build "$work/ref" --target kelmo -j"$(nproc)" >/dev/null
  git -C "$root" worktree remove --force "$work/ref-src" >/dev/null 2>&1 || true
fi
if [ -x "$work/ref/bin/kelmo" ]; then
  echo "== 1000000 triangles, ASCII (254 MB), beside the single-threaded reader of $ref"
  hyperfine -N --warmup 2 --runs 10 --export-markdown "ascii_ref.md" \
    "$work/ref/bin/kelmo -query torus_1000000_ascii.stl" "$kelmo -query torus_1000000_ascii.stl" \
    2>/dev/null | grep -E "Time|±|faster|slower|^ "
else
  echo "== (no history to build the reader of $ref from: ASCII reference skipped)"
fi
echo "== snapshot of 1000000 triangles (no display) beside the load alone"
hyperfine -N --warmup 1 --runs 5 --export-markdown "snapshot_1000000.md" \
  "$kelmo -query torus_1000000_binary.stl" \
  "env -u DISPLAY $kelmo -snapshot snap.png torus_1000000_binary.stl" \
  "env -u DISPLAY $kelmo -snapshot snap_flat.png -flat torus_1000000_binary.stl" \
  2>/dev/null | grep -E "Time|±|faster|slower|^ "

if [ -n "${DISPLAY:-}" ]; then
  # Loading in the viewer (progress dialog, the window open and idle) beside the batch
  # load of the same file (goal: at most 1.3 x).
  for n in 1000000 5000000; do
    echo "== load in the viewer beside -query's load, $n triangles"
    KELMO_BENCH_STL="$work/torus_${n}_binary.stl" "$root/build/bin/bench_viewload" 2>/dev/null | grep BM_
  done
  # Memory: the viewer's resident size with the 5M part shown in outlines (edge
  # buffers and the coarse levels for drawing while moving built) less the empty
  # viewer's, per triangle (goal: at most 90 bytes).
  rss_settled() {  # resident kB of a started viewer once it stops changing
    "$kelmo" "$@" >/dev/null 2>&1 &
    local pid=$! last=-1 now=0
    for _ in $(seq 60); do
      sleep 1
      now=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
      [ "$now" = "$last" ] && break
      last=$now
    done
    kill $pid; wait $pid 2>/dev/null || true
    echo "$now"
  }
  empty=$(rss_settled)
  full=$(rss_settled torus_5000000_binary.stl)
  python3 -c "import sys; e, f = int(sys.argv[1]), int(sys.argv[2]); print(f'== memory: empty viewer {e // 1024} MB, with 5M triangles {f // 1024} MB: {(f - e) * 1024 / 4999696:.0f} bytes per triangle')" "$empty" "$full"

  command -v f3d >/dev/null || apt-get install -y -qq f3d >/dev/null
  g++ -O2 -I"$root" -o "$work/frameprobe" "$root/bench/frameprobe.cpp" -lX11
  for n in 1000000 5000000; do
    f="torus_${n}_binary.stl"
    echo "== first frame, $n triangles"
    k=(); g=()
    for round in 1 2 3; do
      k+=("$("$work/frameprobe" 1 100 100 600 500 -- "$kelmo" "$f" | awk '/median/ {print $2}')")
      g+=("$("$work/frameprobe" 1 100 100 600 500 -- f3d "$f" | awk '/median/ {print $2}')")
    done
    python3 - "${k[*]}" "${g[*]}" <<'PY'
import statistics, sys
k = [float(x) for x in sys.argv[1].split()]
g = [float(x) for x in sys.argv[2].split()]
mk, mg = statistics.median(k), statistics.median(g)
print(f"kelmo {k} median {mk:.0f} ms; f3d {g} median {mg:.0f} ms; ratio {mk / mg:.2f}")
PY
  done

  # The same first frame beside fstl (the Debian package; goals: 0.6 x at 1M, 0.5 x at
  # 5M), then the drag: dragprobe (bench/dragprobe.cpp) presses the left button in the
  # middle of the same rectangle with XTest, moves the pointer 6 pixels 20 times and
  # times each move until the rectangle changes; Kelmo with parts drawn while moving
  # (its default) and with boxes, f3d and fstl (goals for Kelmo with parts: median
  # frame at most 40 ms at 1M, 60 ms at 5M). Runs of the programs alternate; the
  # medians of three runs each are printed. DRAGPROBE_QUIET_MS: how long the picture
  # must stay still before the drag (a 5M load sits behind a still progress dialog).
  command -v fstl >/dev/null || apt-get install -y -qq fstl >/dev/null
  g++ -O2 -I"$root" -o "$work/dragprobe" "$root/bench/dragprobe.cpp" -lX11 -ldl
  for n in 1000000 5000000; do
    f="torus_${n}_binary.stl"
    echo "== first frame beside fstl, $n triangles"
    # fstl shows a still "Loading" picture for seconds at 5M: not the finished one.
    export FRAMEPROBE_QUIET_MS=3000; [ "$n" = 5000000 ] && FRAMEPROBE_QUIET_MS=15000
    k=(); s=()
    for round in 1 2 3; do
      k+=("$("$work/frameprobe" 1 100 100 600 500 -- "$kelmo" "$f" | awk '/median/ {print $2}')")
      s+=("$("$work/frameprobe" 1 100 100 600 500 -- fstl "$f" | awk '/median/ {print $2}')")
    done
    python3 - "${k[*]}" "${s[*]}" <<'PY'
import statistics, sys
k = [float(x) for x in sys.argv[1].split()]
s = [float(x) for x in sys.argv[2].split()]
mk, ms = statistics.median(k), statistics.median(s)
print(f"kelmo {k} median {mk:.0f} ms; fstl {s} median {ms:.0f} ms; ratio {mk / ms:.2f}")
PY
    echo "== drag frames, $n triangles (median ms of each run)"
    quiet=3000; [ "$n" = 5000000 ] && quiet=10000
    declare -A drag=()
    for round in 1 2 3; do
      for prog in kelmo kelmo-boxes f3d fstl; do
        case $prog in
          kelmo) cmd=("$kelmo" "$f") ;;
          kelmo-boxes) cmd=("$kelmo" -draw-while-moving off "$f") ;;
          *) cmd=("$prog" "$f") ;;
        esac
        drag[$prog]+="$(DRAGPROBE_QUIET_MS=$quiet "$work/dragprobe" 20 100 100 600 500 -- "${cmd[@]}" |
          awk '/median/ {print $2}') "
      done
    done
    for prog in kelmo kelmo-boxes f3d fstl; do
      python3 -c "import statistics, sys; v = [float(x) for x in sys.argv[2].split()]; print(f'{sys.argv[1]}: {v} median {statistics.median(v):.1f} ms')" \
        "$prog" "${drag[$prog]}"
    done
    unset drag
  done
  unset FRAMEPROBE_QUIET_MS
fi
# Many small files over the batch check's jobs.
mkdir -p "$work/many"
[ -s "$work/many/part200.stl" ] || for i in $(seq 1 200); do
  "$work/mkmesh" 5000 ascii "$work/many/part$i.stl" >/dev/null
done
echo "== kelmo -check, 200 files of 5,000 triangles"
(cd "$work/many" && hyperfine -N --warmup 1 --runs 5 --export-markdown "$work/check_jobs.md" \
  "$kelmo -check -jobs 1 $(echo part*.stl)" "$kelmo -check -jobs 2 $(echo part*.stl)" 2>/dev/null |
  grep -E "Time|±|faster|slower|^ ") || true
