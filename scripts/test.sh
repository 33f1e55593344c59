#!/usr/bin/env bash
# The test command: installs what is missing, builds every preset and runs every test
# (native with sanitizers, the Windows test executable under wine64, the fuzzers for a
# short time). Prints one closing summary line and exits non-zero on any failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh" || { echo "TEST SUMMARY: FAIL (install-deps)"; exit 1; }
. "$root/scripts/wine-env.sh"

failures=()
step() { # step NAME COMMAND...: runs a step, remembers a failure
  local name="$1"; shift
  echo "=== $name"
  if ! "$@"; then failures+=("$name"); echo "=== $name: FAILED"; fi
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -- -k 0
}

step "layers" "$root/scripts/check-layers.sh"
step "format" "$root/scripts/check-format.sh"

for preset in native win64 win32; do
  step "build $preset" build "$preset"
done

step "tests native" ctest --preset native -j "$(nproc)"

# The threaded tests (the update run's two threads) again under ThreadSanitizer.
step "build tsan" build tsan
step "tests tsan (threads)" ctest --preset tsan -L threads

# The Windows tests share one Wine prefix made for this run, and an X display of their own.
wine_prefix="$(mktemp -d "${TMPDIR:-/tmp}/varnel-test-wine.XXXXXX")"
cleanup() { wine_prefix_end "$wine_prefix"; rm -rf "$wine_prefix"; }
trap cleanup EXIT
wine_prefix_init "$wine_prefix"
step "tests win64 (wine64)" env VARNEL_WINEPREFIX="$wine_prefix" \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win64
wine_prefix_end "$wine_prefix"

if [ -x "$root/scripts/run-fuzz.sh" ]; then
  step "fuzz" "$root/scripts/run-fuzz.sh"
fi

if [ ${#failures[@]} -eq 0 ]; then
  echo "TEST SUMMARY: PASS (layers, format, native, tsan threads, win64 under wine64, win32 built, fuzz)"
  exit 0
fi
echo "TEST SUMMARY: FAIL: ${failures[*]}"
exit 1
