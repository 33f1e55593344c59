// The update run: writes every entry of update.dat into the installation folder in 2 MiB
// chunks and records each written file in the game's uninstall list, which it saves only
// when all went well. It runs on the worker thread; everything it reads is handed to it
// in a CUpdateRunInput made on the dialog's thread, and everything it shows goes through
// an IUpdateProgress.
#pragma once

#include "text/StringUTF8.h"

#include <optional>

struct CUpdateRunInput {
    CStringUTF8 archivePath;   // update.dat in the package folder
    CStringUTF8 installFolder; // ends with a folder separator unless it is empty
    // System/UnInstList of the installed SystemInfo.json; nullopt when it names none.
    std::optional<CStringUTF8> uninstallListPath;
};

// What the run shows while it writes. Called on the run's thread, in this order per
// file: ShowFile, then ShowPercent after each chunk; ShowFinished once at the end of a
// successful run.
class IUpdateProgress {
public:
    // The full path of the file about to be written.
    virtual void ShowFile(CStringUTF8 path) = 0;
    // After each chunk: the current file's percentage and the whole run's.
    virtual void ShowPercent(int filePercent, int runPercent) = 0;
    // Every file is written and the list saved: the whole run is at 100 percent.
    virtual void ShowFinished() = 0;

protected:
    ~IUpdateProgress() = default;
};

// The whole run. Returns true when every file is written and the uninstall list saved.
// On a failure it stops at once, shows one message (ShowFailure) and returns false; the
// files written so far stay. Never throws.
bool InstallUpdate(const CUpdateRunInput& input, IUpdateProgress& progress) noexcept;
