// The update run: checks everything it can before the first byte, then stages every entry
// of update.dat under a temporary name in the installation folder in 2 MiB chunks and
// records each in the game's uninstall list (in memory). Nothing the game uses changes:
// CommitUpdate (UpdateCommit.h) puts it all in place afterwards. It runs on the worker
// thread; everything it reads is handed to it in a CUpdateRunInput made on the dialog's
// thread, and everything it shows goes through an IUpdateProgress.
#pragma once

#include "patch/RunReport.h"
#include "patch/UpdateCommit.h"
#include "platform/Crypto.h"
#include "platform/FileSystem.h"
#include "text/StringUTF8.h"

#include <optional>

// update.dat as the publisher signed it (update.sig, checked at start-up against the key
// the updater carries).
struct CSignedArchive {
    CSha256Digest digest{};
    uint64_t length = 0;
};

// What update.sc and update.sig say about the package; the run checks the bytes it
// copies against them.
struct CPackageChecks {
    // INTEGRITY=crc32c: each entry's extra word is the CRC-32C of its data.
    bool entryChecksums = false;
    // CODEPAGE: the code page of the stored names; 0 reads them in the ANSI code page.
    unsigned nameCodePage = 0;
    // When the package is signed: its SHA-256 is taken in the same pass as the copy and
    // compared before the run counts as done.
    std::optional<CSignedArchive> signedArchive;
};

struct CUpdateRunInput {
    CStringUTF8 archivePath;   // update.dat in the package folder
    CStringUTF8 installFolder; // ends with a folder separator unless it is empty
    // System/UnInstList of the installed SystemInfo.json; nullopt when it names none.
    std::optional<CStringUTF8> uninstallListPath;
    // The installed SystemInfo.json, replaced by the commit.
    CStringUTF8 systemInfoPath;
    CPackageChecks checks;
    // Every file operation of the run and its commit.
    CFileSystem* files = nullptr;
    // Where the run logs each step and file and tells its failure; without a log (the
    // default) only the message box.
    CRunReport report;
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
    // Every file is staged: the whole run is at 100 percent.
    virtual void ShowFinished() = 0;

protected:
    ~IUpdateProgress() = default;
};

// The whole run. Returns true when every entry is staged into `staged`, ready for
// CommitUpdate. On a failure it stops at once, removes what it staged, reports one message
// (input.report), sets staged.outcome and returns false; the game's folder is as before.
// Never throws.
bool StageUpdate(const CUpdateRunInput& input, IUpdateProgress& progress,
                 CStagedUpdate& staged) noexcept;
