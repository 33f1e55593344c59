#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine in a Japanese locale and returns its exit code.
# The prefix is VARNEL_WINEPREFIX when set (its owner ends its server); otherwise a prefix
# of this run's own, whose server ends with it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wine-env.sh"

if [ -n "${VARNEL_WINEPREFIX:-}" ]; then
  wine_prefix_init "$VARNEL_WINEPREFIX"
else
  own_prefix="$(mktemp -d "${TMPDIR:-/tmp}/varnel-wine.XXXXXX")"
  trap 'wine_prefix_end "$own_prefix"; rm -rf "$own_prefix"' EXIT
  wine_prefix_init "$own_prefix"
fi
"$WINE64" "$@"
