#!/usr/bin/env bash
# The main job on the built-in example: installs what is missing, builds the package
# builder and the 64-bit updater, makes a sample installed game (version 1.00) and an
# update package (1.01) under build/example, and runs the update under Wine: on your
# display when there is one (you press 更新 and close the dialog), otherwise in a virtual
# display driven by the test driver. Then prints what the update did.
#
# Usage: scripts/run-example.sh [--xvfb] [--keep]
#   --xvfb  a virtual display and the driver even when DISPLAY is set
#   --keep  keep the game, the package and the Wine prefix (also VARNEL_EXAMPLE_KEEP=1)
# Every run starts from a fresh example; every process it starts ends with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
keep="${VARNEL_EXAMPLE_KEEP:-0}"
virtual=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    --xvfb) virtual=1 ;;
    -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-example: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done
[ -n "${DISPLAY:-}" ] || virtual=1

"$root/scripts/install-deps.sh"
. "$root/scripts/wine-env.sh"
. "$root/scripts/sample-game.sh"

echo "--- building the package builder (Linux) and the updater (64-bit Windows)"
cmake --preset native >/dev/null
cmake --build --preset native --target updpack >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target varnel_updater varnel_example_driver >/dev/null
updpack="$root/build/native/tools/updpack/updpack"
updater="$root/build/win64/src/programs/updater/VarnelUpdate.exe"
driver="$root/build/win64/tests/update_e2e/varnel_example_driver.exe"

example="$root/build/example"
game="$example/game"
source="$example/source"
package="$example/package"
shot="$example/finished-dialog.png"
request="$example/driver-request"
title="Varnel サンプルゲーム"

xvfb_pid=""
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wine_prefix_end "$WINEPREFIX"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$keep" != 1 ]; then
    rm -rf "$game" "$source" "$package" "$example/prefix" "$example/before"
  fi
  rm -f "$request" "$request.done" "$example/display"
}
trap cleanup EXIT

echo "--- the example under $example"
rm -rf "$example"
mkdir -p "$example"
sample_game_install "$game" 1.00 game.exe data.bin readme.txt
cp -r "$game" "$example/before"

mkdir -p "$source/data" "$source/manual"
printf 'バージョン 1.01 の変更点\r\n- 追加ステージを収録\r\n' >"$source/manual/更新履歴.txt"
head -c $((3 * 1024 * 1024 + 123)) /dev/urandom >"$source/data/追加ステージ.bin"
head -c 40000 /dev/urandom >"$source/data.bin"
printf 'game 1.01\r\n' >"$source/game.exe"
cat >"$source/systemInfo.json" <<'JSON'
{
    "System": {
        "Version": "1.01"
    },
    "DLC": {
        "Name": "追加ステージ",
        "Stages": 3
    }
}
JSON
"$updpack" create --no-progress --mutex VarnelSampleGame --title "$title" --version 1.01 \
  --updater "$updater" "$source" "$package"
"$updpack" list "$package/update.dat"

# Wine binds the prefix to the display its first program sees: the display comes first.
if [ "$virtual" = 1 ]; then
  xvfb_start "$example"
fi
echo "--- a Wine prefix of the example's own, with the game registered"
wine_prefix_init "$example/prefix"
sample_game_register "$title" "$game"

if [ "$virtual" = 1 ]; then
  mode=drive
  echo "--- the update, driven in a virtual display"
else
  mode=watch
  echo "--- the update on your display ($DISPLAY)"
fi
take_screenshot() {
  case "$1" in
    screenshot\ *)
      import -display "$DISPLAY" -window root -crop "${1#screenshot }" +repage "$shot" ;;
  esac
}
"$WINE64" "$driver" "$package/VarnelUpdate.exe" "$request" "$mode" | tee "$example/driver.log" &
driver_pid=$!
serve_host_requests "$driver_pid" "$request" take_screenshot 3600 || true
status=0
wait "$driver_pid" || status=$?
driver_pid=""

echo "--- what the update did"
python3 - "$example/before" "$game" "$source" <<'PY'
import json, os, sys
before, game, source = sys.argv[1:4]

def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        return {"error": str(error)}

sources = {}
for folder, _, names in os.walk(source):
    for name in names:
        sources[name] = os.path.join(folder, name)

old = load(os.path.join(before, "uninstall.json")).get("list", [])
new = load(os.path.join(game, "uninstall.json")).get("list", [])
added = new[len(old):] if new[:len(old)] == old else new
print("files written:")
installed = {name.lower(): name for name in os.listdir(game)}
for name, path in sorted(sources.items()):
    if name.lower() == "systeminfo.json":
        # Windows file names ignore case: the package's copy lands on SystemInfo.json,
        # which the updater then saves merged with the installed information.
        print(f"  {name}: merged into {installed.get(name.lower(), 'SystemInfo.json')} (below)")
        continue
    if name.lower() not in installed:
        print(f"  {name}: NOT WRITTEN")
        continue
    target = os.path.join(game, installed[name.lower()])
    with open(path, "rb") as a, open(target, "rb") as b:
        same = a.read() == b.read()
    state = "identical to the package's file" if same else "DIFFERS from the package's file"
    print(f"  {name}: {os.path.getsize(target):,} bytes, {state}")
print(f"uninstall records added: {len(added)}")
for record in added:
    print(f"  {json.dumps(record, ensure_ascii=False)}")

def version(info):
    system = info.get("System")
    return system.get("Version") if isinstance(system, dict) else info.get("error")

info_before = load(os.path.join(before, "SystemInfo.json"))
info_after = load(os.path.join(game, "SystemInfo.json"))
print(f"version before: {version(info_before)}")
print(f"version after:  {version(info_after)}")
for key in info_after:
    if key not in info_before:
        print(f"member added to SystemInfo.json: {key} = "
              f"{json.dumps(info_after[key], ensure_ascii=False)}")
PY
if [ -f "$shot" ]; then
  echo "screenshot of the finished dialog: $shot"
else
  echo "no screenshot was taken"
fi
if [ "$keep" = 1 ]; then
  echo "kept: $example (Wine prefix: $example/prefix)"
fi
if [ "$status" != 0 ]; then
  echo "the update did not complete" >&2
fi
exit "$status"
