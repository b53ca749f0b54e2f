#!/usr/bin/env bash
# Builds Kelmo and runs it on the shipped sample part (or on the files given).
#   scripts/run.sh [kelmo arguments]
# With a display ($DISPLAY) the viewer opens; without one the figures of the files
# are printed (kelmo -query) and the command to open the viewer is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
export ZELLIBDIR="$root/lib" ZELBINDIR="$root/build/bin"
if [ $# -eq 0 ]; then set -- "$root/samples/part.stl"; fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$root/build/bin/kelmo" "$@"
fi
echo "No display to open the viewer on; the figures of the files:"
echo
status=0
"$root/build/bin/kelmo" -query "$@" || status=$?
echo
echo "To see the part in the viewer, run this on a desktop (or under Xvfb with DISPLAY set):"
echo "  ZELLIBDIR=$root/lib $root/build/bin/kelmo $*"
exit $status
