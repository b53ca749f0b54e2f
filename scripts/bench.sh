#!/usr/bin/env bash
# Reading speed: generates closed meshes of about 1 and 5 million triangles (binary
# and ASCII) and times `kelmo -query` beside `admesh` on the same files.
#   scripts/bench.sh [WORKDIR]        (default /tmp/kelmo-bench)
# Then the off-screen snapshot of the 1M binary mesh (outlines and flat shading, no display)
# beside the load alone (`kelmo -query` of the same file).
# Goals on a 2-core machine: 1M binary in at most 0.8 x `admesh -c`, 1M ASCII in at
# most 0.3 x `admesh`. Other benchmarks (drawing, picking) are Google Benchmark
# programs built with -DKELMO_BENCH=ON (see bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/kelmo-bench}
mkdir -p "$work"
"$root/scripts/setup.sh"
command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
"$root/scripts/build.sh" "$root/build"
g++ -O2 -o "$work/mkmesh" "$root/bench/mkmesh.cpp"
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
echo "== snapshot of 1000000 triangles (no display) beside the load alone"
hyperfine -N --warmup 1 --runs 5 --export-markdown "snapshot_1000000.md" \
  "$kelmo -query torus_1000000_binary.stl" \
  "env -u DISPLAY $kelmo -snapshot snap.png torus_1000000_binary.stl" \
  "env -u DISPLAY $kelmo -snapshot snap_flat.png -flat torus_1000000_binary.stl" \
  2>/dev/null | grep -E "Time|±|faster|slower|^ "
