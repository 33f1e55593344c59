#!/usr/bin/env bash
# run-with-display.sh COMMAND...: runs COMMAND with an X display, starting a virtual one
# (xvfb-run, which ends it afterwards) when none is set. Windows programs that create
# windows need one under Wine.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
