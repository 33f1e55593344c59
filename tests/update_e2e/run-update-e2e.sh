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
xvfb_pid=""
driver_pid=""
own_prefix=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  for file in "${immutable[@]}"; do chattr -i "$file" 2>/dev/null; done
  [ -n "$own_prefix" ] && wine_prefix_end "$own_prefix"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds or time is up.
wait_for() {
  local tries=$(($1 * 10)); shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  wait_for 20 test -s "$work/display" || { echo "update e2e: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi
if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
  wine_prefix_init "$VARNEL_WINEPREFIX"
else
  own_prefix="$work/prefix"
  wine_prefix_init "$own_prefix"
fi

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
deadline=$((SECONDS + 900))
while kill -0 "$driver_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  if [ -s "$request" ] && [ ! -e "$request.done" ]; then
    rm -f "$request.answer"
    serve "$(cat "$request")"
    if [ -e "$request.answer" ]; then mv "$request.answer" "$request.done"; else touch "$request.done"; fi
  fi
  sleep 0.1
done
if kill -0 "$driver_pid" 2>/dev/null; then
  echo "update e2e: the driver did not finish in time" >&2
  exit 1
fi
wait "$driver_pid"
rc=$?
driver_pid=""
exit "$rc"
