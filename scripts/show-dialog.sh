#!/usr/bin/env bash
# show-dialog.sh [BUILD_DIR] [OUTPUT.png]: shows dialog 102 as its template draws it (the
# placeholder texts, the progress bar at 40) under wine64 in a virtual X display of its
# own and saves a screenshot. BUILD_DIR is a win64 build (default build/win64) holding
# tests/res/varnel_res_checks.exe; OUTPUT defaults to BUILD_DIR/dialog-102.png.
# The Wine prefix is VARNEL_WINEPREFIX when set (its owner ends its server), else one of
# this run's own. Everything started here is ended here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/win64}" && pwd)"
out="${2:-$build/dialog-102.png}"
exe="$build/tests/res/varnel_res_checks.exe"
[ -f "$exe" ] || { echo "show-dialog: $exe not built (cmake --build for the win64 preset)" >&2; exit 1; }
. "$root/scripts/wine-env.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-show.XXXXXX")"
xvfb_pid=""
program_pid=""
own_prefix=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$own_prefix" ] && wine_prefix_end "$own_prefix"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start "$work" 640x400x24

if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
  wine_prefix_init "$VARNEL_WINEPREFIX"
else
  own_prefix="$work/prefix"
  wine_prefix_init "$own_prefix"
fi

# The program creates the marker (a Windows path on Wine's Z: drive) once it has painted.
marker="$work/shown"
"$WINE64" "$exe" --show "Z:${marker//\//\\}" &
program_pid=$!
wait_for 60 test -e "$marker" || { echo "show-dialog: the dialog did not appear" >&2; exit 1; }

import -display "$DISPLAY" -window root "$out"
echo "$out"
