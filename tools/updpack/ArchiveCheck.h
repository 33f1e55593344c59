// The reading side of updpack: update.dat opened with the updater's own reader, and the
// checks for what the updater would trip over.
#pragma once

#include "Options.h"
#include "patch/ArchiveFile.h"

#include <optional>
#include <string>
#include <vector>

// The code page the stored names are read in (--code-page, else the package's CODEPAGE,
// else 932), for as long as the object lives. Where the process cannot choose its ANSI
// code page (Windows), only the system's is accepted.
class CNameCodePage {
public:
    CNameCodePage(const COptions& options, std::optional<unsigned> declared);
    ~CNameCodePage();
    CNameCodePage(const CNameCodePage&) = delete;
    CNameCodePage& operator=(const CNameCodePage&) = delete;

private:
    unsigned m_previous;
};

// Opens `path` into `archive`. A file that cannot be opened is an I/O failure; a header
// the reader refuses is a refusal carrying the reader's own message.
void OpenArchiveForTool(CArchiveFile& archive, const std::string& path);

// One line per problem: data outside the file, an offset of 0 (the updater cannot seek
// there), a name the updater would not write, two entries installing under one name.
std::vector<std::string> FindEntryProblems(const CArchiveFile& archive);

// The stored name as text, folders included, control characters escaped.
std::string DisplayName(const CArchiveEntry& entry);
// UTF-8 text that stays on one line and in one tab-separated column: the C0 controls and
// DEL become \xHH (\x09 for a tab, \x0A for a line feed), the C1 controls and the line and
// paragraph separators \uHHHH (\u0085, \u2028, \u2029). Nothing else is changed, so a
// backslash stays one (it separates folders in stored names).
std::string Printable(const std::string& utf8);
