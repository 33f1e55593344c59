#!/usr/bin/env bash
# scripts/check-layers.sh: fails when a file under src/ includes a header of a layer above
# its own. The layers, from the bottom: text, platform, json, patch, then ui and app (the
# dialog and the application object know each other), then programs. res/ holds only
# resource ids and may be included from anywhere.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/src"

rank() {
  case "$1" in
    res | text) echo 0 ;;
    platform) echo 1 ;;
    json) echo 2 ;;
    patch) echo 3 ;;
    ui | app) echo 4 ;;
    programs) echo 5 ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  own="${file%%/*}"
  own_rank="$(rank "$own")"
  [ -n "$own_rank" ] || continue
  while IFS=: read -r line included; do
    layer="${included%%/*}"
    layer_rank="$(rank "$layer")"
    if [ -n "$layer_rank" ] && [ "$layer_rank" -gt "$own_rank" ]; then
      echo "src/$file:$line: $own includes $included from the layer above ($layer)" >&2
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

if [ "$status" = 0 ]; then
  echo "layers: every include points down or across"
fi
exit "$status"
