# Sourced by the scripts that run Windows programs: Wine's loader, its server and the
# environment every run uses (Japanese locale, so Wine works in code page 932).
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: nothing here needs them, and they would ask on a display.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# wine_prefix_init DIR: makes DIR a ready Wine prefix (quick when it already is one).
wine_prefix_init() {
  export WINEPREFIX="$1"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE64" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
  fi
}

# wine_prefix_end DIR: ends the Wine server (and with it every program) of the prefix.
wine_prefix_end() {
  WINEPREFIX="$1" "$WINESERVER" -k >/dev/null 2>&1 || true
}

# wait_for SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds or time is up.
wait_for() {
  local tries=$(($1 * 10)); shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# xvfb_start WORKDIR [SCREEN]: a virtual display of our own; sets DISPLAY and xvfb_pid (the
# caller kills it). Xvfb writes the display number it took once it is ready.
xvfb_start() {
  Xvfb -displayfd 3 -screen 0 "${2:-1024x768x24}" -nolisten tcp 3>"$1/display" 2>/dev/null &
  xvfb_pid=$!
  wait_for 20 test -s "$1/display" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$1/display")"
}

# wine_session_begin WORKDIR: the display and prefix a test script runs Windows programs
# in: DISPLAY when set, else an Xvfb of its own; the prefix VARNEL_WINEPREFIX when set (its
# owner ends its server), else WORKDIR/prefix. Sets xvfb_pid and own_prefix, which
# wine_session_end ends.
wine_session_begin() {
  xvfb_pid=""
  own_prefix=""
  if [ -z "${DISPLAY:-}" ]; then
    xvfb_start "$1" || return 1
  fi
  if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
    wine_prefix_init "$VARNEL_WINEPREFIX"
  else
    own_prefix="$1/prefix"
    wine_prefix_init "$own_prefix"
  fi
}

# wine_session_end: ends what wine_session_begin started.
wine_session_end() {
  [ -n "${own_prefix:-}" ] && wine_prefix_end "$own_prefix"
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  return 0
}

# serve_host_requests PID REQUEST_FILE HANDLER SECONDS: while process PID runs (at most
# SECONDS), passes each request its Windows driver writes to REQUEST_FILE to the shell
# function HANDLER, then answers with REQUEST_FILE.done (holding what HANDLER wrote to
# REQUEST_FILE.answer, if anything). Returns 1 when PID outlived the time.
serve_host_requests() {
  local pid="$1" request="$2" handler="$3" deadline=$((SECONDS + $4))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    if [ -s "$request" ] && [ ! -e "$request.done" ]; then
      rm -f "$request.answer"
      "$handler" "$(cat "$request")"
      if [ -e "$request.answer" ]; then mv "$request.answer" "$request.done"; else touch "$request.done"; fi
    fi
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}
