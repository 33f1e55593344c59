#!/usr/bin/env bash
# run-dialog-fit-e2e.sh DRIVER UPDATER UPDPACK OUTDIR: runs the dialog fit driver under
# wine64 at 96, 144 and 192 DPI (100, 150 and 200 % scaling) and keeps its screenshots as
# OUTDIR/update-dialog-<dpi>.png. The scaling is the prefix's LogPixels (HKCU\Control
# Panel\Desktop, which Wine reads when its server starts), so the prefix is always one
# of this run's own and no other test sees the setting. The display is always an Xvfb of
# its own too: the driver compares what the screen shows with what it draws, which no
# other window may cover. Everything started here is ended here.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/wine-env.sh"
driver="$1"; updater="$2"; updpack="$3"; outdir="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-dialog-fit.XXXXXX")"
xvfb_pid=""
driver_pid=""
prefix="$work/prefix"
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  wine_prefix_end "$prefix"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start "$work" 1600x1200x24 || exit 1
wine_prefix_init "$prefix"

shot=""
serve() {
  local verb="${1%% *}" arg="${1#* }"
  case "$verb" in
    screenshot)
      import -display "$DISPLAY" -window root -crop "$arg" +repage "$shot" &&
        echo "dialog fit e2e: screenshot: $shot" ;;
    *) echo "dialog fit e2e: unknown request: $1" >&2 ;;
  esac
}

status=0
for dpi in 96 144 192; do
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  # The server keeps the old value until it ends; the next program starts a new one.
  wine_prefix_end "$prefix"
  "$WINESERVER" -w
  shot="$outdir/update-dialog-$dpi.png"
  request="$work/request-$dpi"
  "$WINE64" "$driver" "$updater" "$updpack" "$request" "$dpi" &
  driver_pid=$!
  if ! serve_host_requests "$driver_pid" "$request" serve 600; then
    echo "dialog fit e2e: the driver did not finish in time at $dpi DPI" >&2
    exit 1
  fi
  wait "$driver_pid" || status=1
  driver_pid=""
done
exit "$status"
