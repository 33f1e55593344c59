#!/usr/bin/env bash
# bench/run-bench.sh [--runs N] [--size-mib M] [--work DIR] [--no-wine]
#
# Builds the benchmarks and prints one table: each row is ours against its anchor (cp,
# tar, plain RapidJSON, a plain Win32 copy program under Wine), both measured in this
# run, alternating, N times (default 5); the table gives the medians, the range of each,
# and the ratio of the medians with the range of the per-run ratios.
# The update run puts its data on the disk before it counts as done, so its anchors do
# too, inside their timing: cp + sync, tar -xf + sync, and the plain Win32 copy with
# FlushFileBuffers on its copy.
#   --runs N      repetitions of every measurement
#   --size-mib M  the size of the "1 GiB" file (default 1024)
#   --work DIR    where the data goes (default a fresh folder under TMPDIR or /tmp;
#                 about 6 GiB at the default size); removed at the end
#   --no-wine     skip the rows measured under Wine
# The page cache is warm for ours and the anchor alike; written data is flushed (sync,
# not timed) between measurements so that one run's write-back does not slow the next.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5
size_mib=1024
work=""
wine=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --size-mib) size_mib="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --no-wine) wine=0; shift ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-bench: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
. "$root/scripts/wine-env.sh"
. "$root/scripts/sample-game.sh"

echo "building (release; win64 for the Wine rows)" >&2
cmake --preset release >/dev/null
cmake --build --preset release --target varnel_bench_update varnel_bench_json updpack >/dev/null
if [ "$wine" = 1 ]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target varnel_updater varnel_example_driver varnel_plain_copy \
    varnel_plain_sha256 >/dev/null
fi
bench_update="$root/build/release/bench/varnel_bench_update"
bench_json="$root/build/release/bench/varnel_bench_json"
updpack="$root/build/release/tools/updpack/updpack"
updater="$root/build/win64/src/programs/updater/VarnelUpdate.exe"
driver="$root/build/win64/tests/update_e2e/varnel_example_driver.exe"
plain_copy="$root/build/win64/bench/wine/varnel_plain_copy.exe"
plain_sha256="$root/build/win64/bench/wine/varnel_plain_sha256.exe"

own_work=0
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-bench.XXXXXX")"
  own_work=1
fi
mkdir -p "$work"
results="$work/results.tsv"
: >"$results"
xvfb_pid=""
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wine_prefix_end "$WINEPREFIX"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$own_work" = 1 ]; then rm -rf "$work"; else rm -rf "${work:?}"/{data,out,wine}; fi
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/out"
data="$work/data"
out="$work/out"

# record ROW SIDE VALUE: one measurement (seconds, or bytes for memory).
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }
# seconds COMMAND...: the wall time of COMMAND, its output discarded.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))e-6"
}
# seconds_synced COMMAND...: the wall time of COMMAND and a sync after it, together: an
# anchor that puts its data on the disk, as the update run does before it counts as done.
seconds_synced() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  sync
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))e-6"
}
# On this kind of virtual machine, memory freed a moment ago is still backed by the host
# and fast to fill again; a few seconds later the host has taken it back and every new
# page costs a fault there. A side that runs right after the other side's output was
# removed would get that memory warm, and the one before it cold: the same plain copy is
# up to 2x faster at once after a removal than 5 s later, and updpack extract took 2.1 s
# in its slot and 0.27 s when run again at once. So every side that writes starts after
# the freed memory has gone back.
settle() { sync; sleep 5; }
fresh() { rm -rf "$1"; settle; mkdir -p "$1"; }
# The machine may drop page cache that has not been read for a minute (a reclaim daemon
# watches memory), so each measurement's input is read once, untimed, right before it.
warm() { cat "$@" >/dev/null; }
warm_tree() { find "$@" -type f -print0 | xargs -0 cat >/dev/null; }

# native_game DIR: an installed game for the native run: SystemInfo.json and an empty
# uninstall list.
native_game() {
  fresh "$1"
  printf '{"list": []}\n' >"$1/uninstall.json"
  printf '{"System": {"Version": "1.00", "UnInstList": %s}}\n' \
    "$(json_string "$1/uninstall.json")" >"$1/SystemInfo.json"
}
# patch_run ROW PACKAGE [LOG]: the native update run into a fresh game, timed inside; with
# LOG, logging to that file (started afresh), as the updater does by default. The game's
# title is the package's (pack: "Bench <name>" for $data/pkg-<name>).
patch_run() {
  native_game "$out/game"
  warm "$2/update.dat"
  local line title="Bench ${2##*/pkg-}"
  if [ $# -ge 3 ]; then
    rm -f "$3"
    line="$("$bench_update" run "$2" "$out/game" "$title" "$3")"
  else
    line="$("$bench_update" run "$2" "$out/game" "$title")"
  fi
  record "$1" ours "$(awk '{ print $2 }' <<<"$line")"
}
# last ROW SIDE: the latest measurement of ROW's SIDE in this run.
last() { awk -F'\t' -v row="$1" -v side="$2" '$1 == row && $2 == side { v = $3 } END { print v }' "$results"; }
pack() { "$updpack" create --no-progress --mutex "VarnelBench-$2" --title "Bench $2" --version 1.01 "${@:3}" "$1" "$data/pkg-$2" >/dev/null; }

echo "making the data in $work" >&2
mkdir -p "$data/big"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$data/big/big.bin"
python3 - "$data" <<'PY'
import os, sys
data = sys.argv[1]
for folder, count, size in (("small", 20000, 4096), ("medium", 2000, 256 * 1024), ("names", 100000, 0)):
    os.makedirs(os.path.join(data, folder))
    block = os.urandom(size)
    for i in range(count):
        with open(os.path.join(data, folder, f"file{i:06d}.bin"), "wb") as f:
            f.write(block[i % 251:] + block[:i % 251] if size else b"")
PY
for set in big small medium names; do
  pack "$data/$set" "$set"
  tar -cf "$data/$set.tar" -C "$data/$set" .
done
# The next release of the 20,000 small files: a copy with 3 files changed (same sizes, so
# their bytes must be compared), for the package of what changed.
cp -r "$data/small" "$data/small-next"
for i in 000007 010000 019993; do
  head -c 4096 /dev/urandom >"$data/small-next/file$i.bin"
done
# The same packages without the entries' checksums, as packages were made before them.
for set in big small; do
  pack "$data/$set" "crc-$set-plain" --integrity none
done
sync

echo "measuring, $runs runs each" >&2
for ((run = 1; run <= runs; run++)); do
  echo "  run $run of $runs" >&2
  # One 1 GiB entry: the update run against cp, both with their data on the disk.
  patch_run big "$data/pkg-big"
  record crc-big ours "$(awk -F'\t' '$1 == "big" && $2 == "ours" { v = $3 } END { print v }' "$results")"
  patch_run crc-big-plain "$data/pkg-crc-big-plain"
  record crc-big anchor "$(awk -F'\t' '$1 == "crc-big-plain" && $2 == "ours" { v = $3 } END { print v }' "$results")"
  fresh "$out/cp"
  warm "$data/big/big.bin"
  record big anchor "$(seconds_synced cp "$data/big/big.bin" "$out/cp/big.bin")"

  # Many entries: the update run against tar -xf of the same files, then sync.
  for set in small medium; do
    patch_run "$set" "$data/pkg-$set"
    fresh "$out/tar"
    warm "$data/$set.tar"
    record "$set" anchor "$(seconds_synced tar -xf "$data/$set.tar" -C "$out/tar")"
  done
  # The same 20,000 files with the log on (one line per file staged and per file put in
  # place, written in batches): against the same tar, and against the run without it.
  patch_run small-log "$data/pkg-small" "$out/VarnelUpdate.log"
  record small-log anchor "$(last small anchor)"
  record log-cost ours "$(last small-log ours)"
  record log-cost anchor "$(last small ours)"
  record crc-small ours "$(awk -F'\t' '$1 == "small" && $2 == "ours" { v = $3 } END { print v }' "$results")"
  patch_run crc-small-plain "$data/pkg-crc-small-plain"
  record crc-small anchor "$(awk -F'\t' '$1 == "crc-small-plain" && $2 == "ours" { v = $3 } END { print v }' "$results")"

  # Reading the header of 100,000 entries against listing a tar of the same names.
  warm "$data/pkg-names/update.dat" "$data/names.tar"
  record names ours "$(seconds "$bench_update" open "$data/pkg-names/update.dat")"
  record names anchor "$(seconds tar -tf "$data/names.tar")"

  # The package builder against cp and tar on the 1 GiB file.
  rm -rf "$out/pkg" && settle
  warm "$data/big/big.bin"
  record create ours "$(seconds "$updpack" create --no-progress --mutex VarnelBench-c \
    --title "Bench c" --version 1.01 "$data/big" "$out/pkg")"
  fresh "$out/cp"
  warm "$data/big/big.bin"
  record create anchor "$(seconds cp "$data/big/big.bin" "$out/cp/big.bin")"
  rm -f "$out/big.tar" && settle
  warm "$data/big/big.bin"
  record create-tar ours "$(awk -F'\t' '$1 == "create" && $2 == "ours" { v = $3 } END { print v }' "$results")"
  record create-tar anchor "$(seconds tar -cf "$out/big.tar" -C "$data/big" .)"
  fresh "$out/extract"
  warm "$data/pkg-big/update.dat"
  record extract ours "$(seconds "$updpack" extract "$data/pkg-big/update.dat" "$out/extract")"
  fresh "$out/extract"
  warm "$data/big.tar"
  record extract anchor "$(seconds tar -xf "$data/big.tar" -C "$out/extract")"
  rm -rf "$out/pkg" "$out/big.tar" "$out/extract" "$out/cp"

  # A package of what changed (3 of 20,000 files) against a full package of the same
  # release; both read every file of the release, --since the previous release's too.
  rm -rf "$out/pkg-since" && settle
  warm_tree "$data/small" "$data/small-next"
  record since ours "$(seconds "$updpack" create --no-progress --mutex VarnelBench-s \
    --title "Bench s" --version 1.02 --since "$data/small" "$data/small-next" "$out/pkg-since")"
  rm -rf "$out/pkg-full" && settle
  warm_tree "$data/small-next"
  record since anchor "$(seconds "$updpack" create --no-progress --mutex VarnelBench-s \
    --title "Bench s" --version 1.02 "$data/small-next" "$out/pkg-full")"
  rm -rf "$out/pkg-since" "$out/pkg-full"
done

echo "  the uninstall list, $runs runs" >&2
while read -r _ variant ms cpu peak; do
  case "$variant" in
    ours) side=ours ;;
    rapidjson) side=anchor ;;
    *) continue ;;
  esac
  record json "$side" "${ms}e-3"
  record json-memory "$side" "$((peak * 1024))"
done < <("$bench_json" --runs "$runs" --folder "$work/json" | grep '^run ')

if [ "$wine" = 1 ]; then
  echo "  under Wine, $runs runs" >&2
  xvfb_start "$work"
  wine_prefix_init "$work/wine/prefix"
  title="Varnel Bench"
  "$updpack" create --no-progress --mutex VarnelBenchWine --title "$title" --version 1.01 \
    --updater "$updater" "$data/big" "$work/wine/pkg" >/dev/null
  # The same package signed, with the publisher's key in its updater.
  "$updpack" keygen "$work/wine/publisher.key" "$work/wine/publisher.pub" >/dev/null
  "$updpack" create --no-progress --mutex VarnelBenchWine --title "$title" --version 1.01 \
    --updater "$updater" --sign-key "$work/wine/publisher.key" "$data/big" \
    "$work/wine/pkg-signed" >/dev/null
  # wine_run PACKAGE: the updater's run from PACKAGE into a fresh game; sets wall and cpu.
  wine_run() {
    fresh "$work/wine/game"
    sample_game_install "$work/wine/game" 1.00 game.exe
    sync
    warm "$1/update.dat"
    local line
    line="$("$WINE64" "$driver" "$1/VarnelUpdate.exe" - drive | grep '^run: ' || true)"
    if [ -z "$line" ]; then
      echo "run-bench: the updater's run under Wine did not complete ($1)" >&2
      exit 1
    fi
    # "run: <wall> s; dialog thread <cpu> s of processor time"
    wall="$(awk '{ print $2 }' <<<"$line")"
    cpu="$(awk '{ print $6 }' <<<"$line")"
  }
  sample_game_register "$title" "$work/wine/game"
  for ((run = 1; run <= runs; run++)); do
    wine_run "$work/wine/pkg"
    unsigned_wall="$wall"
    record wine ours "$wall"
    record dialog ours "$cpu"
    record dialog anchor "$wall"
    wine_run "$work/wine/pkg-signed"
    record wine-signed ours "$wall"
    warm "$data/big/big.bin"
    line="$("$WINE64" "$plain_sha256" "$data/big/big.bin" || true)"
    if [[ "$line" != "seconds "* ]]; then
      echo "run-bench: the plain SHA-256 under Wine failed: $line" >&2
      exit 1
    fi
    hash_alone="$(awk '{ print $2 }' <<<"$line")"
    record wine-hash anchor "$hash_alone"
    record wine-signed anchor "$(python3 -c "print(max($unsigned_wall, $hash_alone))")"
    fresh "$out/wine-copy"
    warm "$data/big/big.bin"
    line="$("$WINE64" "$plain_copy" "$data/big/big.bin" "$out/wine-copy/big.bin" || true)"
    if [[ "$line" != "seconds "* ]]; then
      echo "run-bench: the plain copy under Wine failed: $line" >&2
      exit 1
    fi
    record wine anchor "$(awk '{ print $2 }' <<<"$line")"
  done
fi

python3 - "$results" "$size_mib" "$runs" <<'PY'
import statistics, sys
from collections import defaultdict
path, size_mib, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
values = defaultdict(lambda: defaultdict(list))
with open(path) as f:
    for line in f:
        row, side, value = line.rstrip("\n").split("\t")
        values[row][side].append(float(value))

big = f"{size_mib / 1024:g} GiB" if size_mib >= 1024 else f"{size_mib} MiB"
# row: title, ours, anchor, how the ratio reads, goal test, goal text
# "faster": anchor time / our time (throughput, files per second); higher is better.
# "slower": our time / anchor time; "memory": our peak / anchor peak; "share": ours / anchor.
rows = [
    ("big", f"one {big} entry", "update run (native)", "cp + sync", "faster", 0.9, "≥ 0.9"),
    ("small", "20,000 entries of 4 KiB", "update run", "tar -xf + sync", "faster", 0.9, "≥ 0.9"),
    ("crc-big", f"  {big} entry, checksums checked", "update run", "without checksums", "slower", 1.05, "≤ 1.05"),
    ("small-log", "  20,000 × 4 KiB, with the log", "update run + log", "tar -xf + sync", "faster", 0.9, "≥ 0.9"),
    ("log-cost", "  20,000 × 4 KiB, the log's cost", "with the log", "without", "slower", 1.05, "≤ 1.05"),
    ("crc-small", "  20,000 × 4 KiB, checksums checked", "update run", "without checksums", "slower", 1.05, "≤ 1.05"),
    ("medium", "2,000 entries of 256 KiB", "update run", "tar -xf + sync", "faster", 0.9, "≥ 0.9"),
    ("names", "open 100,000 entries", "OpenArchive", "tar -tf", "faster", 1.0, "≥ 1.0"),
    ("json", "uninstall list 100,000 + 1,000", "Load, add, Save", "RapidJSON", "slower", 1.5, "≤ 1.5"),
    ("json-memory", "  the same, peak memory", "ours", "RapidJSON", "memory", 3.0, "≤ 3.0"),
    ("dialog", "dialog thread during the run (Wine)", "its CPU time", "run's wall time", "share", 0.05, "< 5%"),
    ("create", f"updpack create, {big}", "updpack", "cp", "faster", 0.9, "≥ 0.9"),
    ("create-tar", f"updpack create, {big}", "updpack", "tar -cf", "faster", 0.9, "≥ 0.9"),
    ("extract", f"updpack extract, {big}", "updpack", "tar -xf", "faster", 0.9, "≥ 0.9"),
    ("since", "updpack create --since, 20,000 × 4 KiB, 3 changed", "--since", "full create", "faster", 1.0, "≥ 1.0"),
    ("wine", f"the {big} package under Wine", "updater's run", "plain Win32 copy + FlushFileBuffers", "faster", 0.9, "≥ 0.9"),
    ("wine-signed", f"  the same, signed", "updater's run", "max(unsigned run, SHA-256 alone)", "slower", 1.1, "≤ 1.1"),
]

def amount(row, v):
    if row == "json-memory":
        return f"{v / 1e6:.1f} MB"
    return f"{v:.3f} s" if v >= 0.1 else f"{v * 1000:.1f} ms"

def ratio(kind, ours, anchor):
    if kind == "faster":
        return anchor / ours
    return ours / anchor

print(f"{runs} runs; medians, [min–max] of each side and of the per-run ratios")
header = ("row", "ours", "anchor", "ours", "anchor", "ratio", "goal", "")
lines = []
for key, title, ours_name, anchor_name, kind, limit, goal in rows:
    ours, anchor = values[key]["ours"], values[key]["anchor"]
    if not ours or not anchor:
        continue
    om, am = statistics.median(ours), statistics.median(anchor)
    r = ratio(kind, om, am)
    per_run = [ratio(kind, o, a) for o, a in zip(ours, anchor)]
    met = r >= limit if kind == "faster" else (r < limit if kind == "share" else r <= limit)
    shown = (lambda x: f"{x * 100:.1f}%") if kind == "share" else (lambda x: f"{x:.2f}×")
    lines.append((title, ours_name, anchor_name,
                  f"{amount(key, om)} [{amount(key, min(ours))}–{amount(key, max(ours))}]",
                  f"{amount(key, am)} [{amount(key, min(anchor))}–{amount(key, max(anchor))}]",
                  f"{shown(r)} [{shown(min(per_run))}–{shown(max(per_run))}]",
                  goal, "met" if met else "MISSED"))
widths = [max(len(str(x[i])) for x in lines + [header]) for i in range(len(header))]
for line in [header] + lines:
    print("  ".join(str(x).ljust(w) for x, w in zip(line, widths)).rstrip())
PY
