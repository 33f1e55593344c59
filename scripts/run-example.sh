#!/usr/bin/env bash
# The main job on the built-in example: installs what is missing, builds every preset and
# shows the program at work.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh"
for preset in native win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >/dev/null
done

echo "--- the string layer on Japanese text (Linux build)"
build/native/tools/textdemo/varnel-textdemo

echo
echo "--- the same under Wine (64-bit Windows build, code page 932)"
"$root/scripts/wine-run.sh" build/win64/tools/textdemo/varnel-textdemo.exe
