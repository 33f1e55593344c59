// The update's journal: what a commit is about to do to the game's files, kept in the
// installation folder from before the first move until the commit is complete, so that a
// start after a crash can finish or undo it (UpdateRecovery.h).
//
// The file is UTF-8 text, one record per line, fields separated by tabs:
//   VarnelUpdate journal 1
//   staging <tab> <staging folder>
//   move <tab> <staged> <tab> <target> <tab> <backup> <tab> <1 when the target existed, else 0>
//   ...
//   end
//   committed              (appended once every move is done and on the disk)
// Paths cannot hold a tab or a line feed: Windows refuses control characters in names.
#pragma once

#include "platform/FileSystem.h"
#include "text/StringUTF8.h"

#include <optional>
#include <string>
#include <vector>

// One file put in place: `staged` becomes `target`; an existing target is first moved to
// `backup`, which is removed once the commit is complete.
struct CCommitMove {
    CStringUTF8 staged;
    CStringUTF8 target;
    CStringUTF8 backup;
    bool existed = false;
};

struct CUpdateJournal {
    CStringUTF8 stagingFolder;
    std::vector<CCommitMove> moves;
    bool committed = false;
};

// The journal's name in an installation folder (which ends with its separator).
CStringUTF8 JournalPath(const CStringUTF8& installFolder);
// The folder that holds staged files and backups.
CStringUTF8 StagingFolderPath(const CStringUTF8& installFolder);

// The journal's text without the commit record.
std::string JournalText(const CUpdateJournal& journal);
// The journal in `text`; nullopt when it is not a whole journal of this version.
std::optional<CUpdateJournal> ParseJournal(const std::string& text);
// Reads the journal at `path`; nullopt when there is none or it cannot be read whole.
std::optional<CUpdateJournal> ReadJournal(CFileSystem& files, const CStringUTF8& path);
// The commit record's line.
inline constexpr const char* kJournalCommitRecord = "committed\n";
