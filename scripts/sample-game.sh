# Sourced after wine-env.sh: an installed game and its update package as the example and
# the Wine benchmark use them. Paths are Unix paths; the game sees them on Wine's Z: drive.

# windows_path PATH: the Z: drive path of a Unix path.
windows_path() {
  local path="Z:$1"
  printf '%s' "${path//\//\\}"
}

# json_string TEXT: TEXT as a JSON string literal (backslashes and quotes escaped).
json_string() {
  local text="${1//\\/\\\\}"
  printf '"%s"' "${text//\"/\\\"}"
}

# sample_game_install FOLDER VERSION FILE...: an installed game in FOLDER: the FILEs
# (names inside FOLDER, filled with a few bytes each), SystemInfo.json at VERSION with the
# uninstall list uninstall.json beside it, which lists every file.
sample_game_install() {
  local folder="$1" version="$2"; shift 2
  local win list="" file
  win="$(windows_path "$folder")"
  mkdir -p "$folder"
  for file in "$@"; do
    printf 'installed %s\r\n' "$file" >"$folder/$file"
    list+="${list:+,}"$'\n'"    {\"type\": 1, \"name\": $(json_string "$win\\$file")}"
  done
  printf '{\n"list": [%s\n]\n}\n' "$list" >"$folder/uninstall.json"
  cat >"$folder/SystemInfo.json" <<JSON
{
    "System": {
        "Version": "$version",
        "UnInstList": $(json_string "$win\\uninstall.json")
    },
    "Game": {
        "Name": "Varnel サンプル"
    }
}
JSON
}

# sample_game_register TITLE FOLDER: the game's uninstall entry (32-bit view, as a 32-bit
# installer writes it) in the current WINEPREFIX, its UninstallString quoted.
sample_game_register() {
  local key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"
  "$WINE64" reg add "$key" /v UninstallString /d "\"$(windows_path "$2")\\unins000.exe\"" \
    /f /reg:32 >/dev/null 2>&1
}
