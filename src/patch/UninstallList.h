// The game's uninstall list: a JSON file whose "list" array holds one record
// {"type": 1, "name": full path} for every file installed, by the game's installer and
// by every update. Its path is System/UnInstList of SystemInfo.json.
#pragma once

#include "text/StringUTF8.h"
#include "json/ProfileJson.h"
#include "json/ProfileJsonDocument.h"

#include <optional>

// System/UnInstList of the installed system information, used as written (a relative
// path resolves against the current directory, the package folder). nullopt when either
// member is missing.
std::optional<CStringUTF8> UninstallListPath(CProfileJsonDocument& systemInfo);

// The document's "list" array; null when the document has none, or "list" is anything
// but an array (records added to an object or a scalar would be lost or misplaced).
IProfileJson* UninstallRecords(CProfileJsonDocument& list);

// Appends the record of one installed file.
void AddUninstallRecord(IProfileJson& records, CStringUTF8 path);
