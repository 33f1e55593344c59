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
