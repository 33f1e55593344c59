// Putting a staged update in place as a whole, and taking it back. The staging run
// (UpdateRun.h) leaves every entry under a temporary name in the installation folder;
// CommitUpdate then moves them, the uninstall list and SystemInfo.json to their names in
// one transaction guarded by the journal (UpdateJournal.h). After any failure, forced end
// or power cut the game's files are either all as before or all as after.
#pragma once

#include "patch/RunOutcome.h"
#include "patch/RunReport.h"
#include "patch/UpdateJournal.h"
#include "platform/FileSystem.h"
#include "text/StringUTF8.h"
#include "json/ProfileJsonDocument.h"

#include <optional>
#include <vector>

// What the staging run leaves for the commit.
struct CStagedUpdate {
    CStringUTF8 installFolder; // with its separator
    CStringUTF8 stagingFolder;
    // One move per install name (the last entry of a name wins); nothing is moved yet.
    std::vector<CCommitMove> moves;
    // The staged copy of the package's systemInfo.json, the completion's merge source.
    std::optional<CStringUTF8> stagedSystemInfo;
    // The uninstall list with a record for every entry, saved only by the commit.
    CProfileJsonDocument uninstallList;
    CStringUTF8 uninstallListPath;
    // How the staging or the commit ended: done until one of them fails.
    RunOutcome outcome = RunOutcome::done;
};

// The installed SystemInfo.json that the commit saves with the update.
struct CSystemInfoSave {
    CProfileJsonDocument& document;
    CStringUTF8 path;
};

// Puts everything in place: the staged files, the uninstall list and SystemInfo.json.
// True when the commit is complete. On a failure every file is as it was before, the
// staged files are gone, one message is reported (`report`), update.outcome says which
// and the result is false. Each file put in place is logged once the commit is complete.
bool CommitUpdate(CStagedUpdate& update, const CSystemInfoSave& systemInfo, CFileSystem& files,
                  const CRunReport& report = {}) noexcept;

// Removes what a staging run left (a run that failed or is not committed).
void AbandonUpdate(CStagedUpdate& update, CFileSystem& files) noexcept;

// The moves of a journal taken back in reverse order, so every target is as before, and
// the staged files, backups, staging folder and journal removed. False when a file could
// not be put back (the journal then stays for the next start). Safe to repeat.
bool UndoCommit(const CUpdateJournal& journal, const CStringUTF8& journalPath, CFileSystem& files);
// What is left after the commit point: backups, the staging folder and the journal.
bool FinishCommit(const CUpdateJournal& journal, const CStringUTF8& journalPath,
                  CFileSystem& files);
// Removes a staging folder and everything in it (files only; it never holds folders).
bool RemoveStagingFolder(const CStringUTF8& folder, CFileSystem& files);
