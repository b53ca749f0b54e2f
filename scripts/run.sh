#!/usr/bin/env bash
# Builds Kelmo and runs it on the shipped sample part (or on the files given).
#   scripts/run.sh [kelmo arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
export ZELLIBDIR="$root/lib" ZELBINDIR="$root/build/bin"
if [ $# -eq 0 ]; then set -- "$root/samples/part.stl"; fi
exec "$root/build/bin/kelmo" -query "$@"
