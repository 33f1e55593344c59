#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target (fuzz/CMakeLists.txt) for a short
# time, each from a copy of its seeds in fuzz/corpus/<name>/ and with fuzz/<name>.dict as
# its dictionary when there is one. Exits non-zero when a target fails to build or finds a
# crash, a leak, an out-of-bounds access, a hang or an allocation over the limit.
#   VARNEL_FUZZ_BUILD_DIR  build folder (default build/fuzz)
#   VARNEL_FUZZ_SECONDS    time per target (default 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARNEL_FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${VARNEL_FUZZ_SECONDS:-30}"

cmake --preset fuzz -B "$build" >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

status=0
for seeds in "$root"/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  cmake --build "$build" --target "fuzz_$name"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp -r "$seeds." "$work/$name/corpus/"
  dict=()
  if [ -f "$root/fuzz/$name.dict" ]; then dict=("-dict=$root/fuzz/$name.dict"); fi
  echo "=== fuzz_$name for ${seconds}s"
  # -malloc_limit_mb catches an allocation sized by a hostile header long before memory
  # runs out; -timeout a hang on one input.
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      ${dict[@]+"${dict[@]}"} "$work/$name/corpus" 2>"$work/$name/log"; then
    tail -n 60 "$work/$name/log" >&2
    for artifact in "$work/$name/artifacts"/*; do
      [ -e "$artifact" ] && { echo "input that failed (hex):" >&2; xxd "$artifact" | head -n 20 >&2; }
    done
    echo "=== fuzz_$name: FAILED" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$work/$name/log" || true
  fi
done
exit "$status"
