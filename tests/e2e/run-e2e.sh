#!/usr/bin/env bash
# run-e2e.sh WINE_RUN DRIVER UPDATER: runs the end-to-end driver under Wine with an X
# display, starting a virtual one (xvfb-run ends it afterwards) when none is set. The
# driver ends every updater it starts; WINE_RUN ends the Wine server of a prefix it made.
set -euo pipefail
wine_run="$1"; shift
if [ -n "${DISPLAY:-}" ]; then
  exec "$wine_run" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$wine_run" "$@"
