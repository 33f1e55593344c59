#!/usr/bin/env bash
# run-update-e2e.sh DRIVER UPDATER UPDPACK OUTDIR: runs the update end-to-end driver under
# wine64 and serves its requests: the screenshot of the finished dialog into
# OUTDIR/update-dialog.png (its path is printed), and files made immutable, which even
# root cannot write. Uses DISPLAY when set, else an Xvfb of
# its own; the prefix VARNEL_WINEPREFIX when set (its owner ends its server), else one of
# its own. Everything started here is ended here.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/wine-env.sh"
driver="$1"; updater="$2"; updpack="$3"; outdir="$4"
shot="$outdir/update-dialog.png"

work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-update-e2e.XXXXXX")"
immutable=()
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  for file in "${immutable[@]}"; do chattr -i "$file" 2>/dev/null; done
  wine_session_end
  rm -rf "$work"
}
trap cleanup EXIT

wine_session_begin "$work" || exit 1

request="$work/screenshot-request"
"$WINE64" "$driver" "$updater" "$updpack" "$request" &
driver_pid=$!

# wineserver_cpu: "<utime + stime> <ticks per second>" of this prefix's wineserver.
wineserver_cpu() {
  local pid
  for pid in $(pidof wineserver64 wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      awk -v hz="$(getconf CLK_TCK)" '{ print $14 + $15, hz }' "/proc/$pid/stat"
      return
    fi
  done
  echo "0 0"
}

# serve REQUEST: does what the driver asks (see HostRequests.h).
serve() {
  local verb="${1%% *}" arg="${1#* }"
  case "$verb" in
    screenshot)
      import -display "$DISPLAY" -window root -crop "$arg" +repage "$shot" &&
        echo "update e2e: screenshot of the finished dialog: $shot" ;;
    immutable) chattr +i "$arg" && immutable+=("$arg") ;;
    mutable) chattr -i "$arg" ;;
    wineserver-cpu) wineserver_cpu >"$request.answer" ;;
    *) echo "update e2e: unknown request: $1" >&2 ;;
  esac
}

# Serve the driver's requests while it runs (at most 15 minutes).
if ! serve_host_requests "$driver_pid" "$request" serve 900; then
  echo "update e2e: the driver did not finish in time" >&2
  exit 1
fi
wait "$driver_pid"
rc=$?
driver_pid=""
exit "$rc"
