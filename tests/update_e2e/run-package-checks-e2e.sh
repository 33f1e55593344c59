#!/usr/bin/env bash
# run-package-checks-e2e.sh DRIVER UPDATER UPDPACK NATIVE_UPDPACK: signs a package with the
# Linux build of the package builder (its own key, made here), then runs the package-checks
# driver under wine64 on it, and once more under a locale whose ANSI code page is 1252 for
# the code-page runs. Uses DISPLAY when set, else an Xvfb of its own; the prefix
# VARNEL_WINEPREFIX when set, else one of its own.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/wine-env.sh"
driver="$1"; updater="$2"; updpack="$3"; native_updpack="$4"

if [ ! -x "$native_updpack" ]; then
  echo "package checks e2e: no Linux build of updpack at $native_updpack (build the native preset)" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-checks-e2e.XXXXXX")"
cleanup() {
  wine_session_end
  rm -rf "$work"
}
trap cleanup EXIT

# The files the driver expects: PatternBytes(5000, 1) and PatternBytes(70000, 2).
mkdir -p "$work/src"
python3 - "$work/src" <<'PY'
import os, sys
def pattern(count, seed):
    state = (seed * 2654435761 + 1) & 0xFFFFFFFF
    out = bytearray()
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0xFF)
    return bytes(out)
for name, count, seed in (("a.bin", 5000, 1), ("b.bin", 70000, 2)):
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(pattern(count, seed))
PY
"$native_updpack" keygen "$work/publisher.key" "$work/publisher.pub" >/dev/null || exit 1
"$native_updpack" create --no-progress --mutex VarnelSignedE2E --title "Varnel Signed E2E" \
  --version 1.02 --updater "$updater" --sign-key "$work/publisher.key" "$work/src" \
  "$work/signed" >/dev/null || exit 1

wine_session_begin "$work" || exit 1

"$WINE64" "$driver" "$updater" "$updpack" "$work/signed"
rc=$?
# Wine takes a process's ANSI code page from its locale: C.UTF-8 gives 1252.
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$WINE64" "$driver" "$updater" "$updpack" - codepage
rc2=$?
[ "$rc" = 0 ] && [ "$rc2" = 0 ]
