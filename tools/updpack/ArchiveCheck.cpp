/*
 * Reads update.dat for the tool and looks for entries the updater would trip over. CNameCodePage
 * sets the process's ANSI code page for as long as it lives, so that DisplayName, which decodes
 * each raw stored name through AnsiToWide, shows names as the players' system would.
 * OpenArchiveForTool turns the reader's two kinds of failure into distinct exit codes.
 * FindEntryProblems checks each entry in turn and labels it with DisplayName, then with Printable.
 * It also keeps a map from InstallNameKey to the first entry index, to catch entries that would
 * install under one name.
 */
#include "ArchiveCheck.h"

#include "ToolError.h"
#include "patch/InstallName.h"
#include "text/Conversion.h"
#include "text/MultiString.h"

#include <cstdio>
#include <map>

CNameCodePage::CNameCodePage(const COptions& options, std::optional<unsigned> declared)
    : m_previous(GetAnsiCodePage()) {
    // Remembered so that the error names update.sc's CODEPAGE as the source only when the number
    // came from the package and not from --code-page.
    const bool chosen = options.Has("code-page");
    const unsigned codePage = options.Number("code-page", declared.value_or(932));
    // The constructor succeeds if the wanted page is already active or the switch works. Example:
    // no option, CODEPAGE=932, and a system fixed on 1252. The switch fails, and the message reads
    // "names cannot be read in code page 932 (CODEPAGE in update.sc) here; this system reads them
    // in code page 1252".
    if (codePage == m_previous || SetAnsiCodePage(codePage)) {
        return;
    }
    Fail(kExitUsage, "names cannot be read in code page " + std::to_string(codePage) +
                         (!chosen && declared ? " (CODEPAGE in update.sc)" : "") +
                         " here; this system reads them in code page " +
                         std::to_string(GetAnsiCodePage()));
}

CNameCodePage::~CNameCodePage() {
    // Restores only when the page differs from the one found at construction, so an object that
    // never switched changes nothing.
    if (GetAnsiCodePage() != m_previous) {
        SetAnsiCodePage(m_previous);
    }
}

void OpenArchiveForTool(CArchiveFile& archive, const std::string& path) {
    bool opened = false;
    try {
        opened = archive.OpenArchive(path);
    } catch (CMultiString& refusal) {
        Fail(kExitRefused, path + ": the header is damaged (the updater says \"" +
                               refusal.m_strText.GetText() + "\")");
    }
    if (!opened) {
        Fail(kExitIoError, "cannot open " + path);
    }
}

std::string DisplayName(const CArchiveEntry& entry) {
    return Printable(WideToUtf8(AnsiToWide(entry.rawName)));
}

std::string Printable(const std::string& utf8) {
    std::string text;
    char escaped[8];
    // Works byte by byte; multi-byte sequences are recognised by their lead byte and the bytes
    // after it. Example: "a\tb" becomes "a\x09b".
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F: C1 controls, NEL (U+0085) among them, which some tools
            // take for a line end.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
            text += escaped;
            ++i;
        } else if (c == 0xE2 && next == 0x80 && i + 2 < utf8.size() &&
                   (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9')) {
            // U+2028 and U+2029, the line and paragraph separators.
            text += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // With the loop's ++i this consumes all three bytes of E2 80 A8 or E2 80 A9.
            i += 2;
        } else {
            // Every other byte is copied as it is, including the bytes of other multi-byte
            // characters and invalid UTF-8.
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::vector<std::string> FindEntryProblems(const CArchiveFile& archive) {
    std::vector<std::string> problems;
    // Maps each accepted name's key to the index of the first entry that used it.
    std::map<std::wstring, size_t> firstWithName;
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        const CArchiveEntry& entry = *archive.m_entries[i];
        const std::string where =
            "entry " + std::to_string(i + 1) + " (" + DisplayName(entry) + ")";
        // The checks do not stop at the first problem, so one entry can produce several lines.
        if (!archive.IsEntryInside(entry)) {
            problems.push_back(where + ": its data (" + std::to_string(entry.size) +
                               " bytes at offset " + std::to_string(entry.offset) +
                               ") runs past the end of the file (" +
                               std::to_string(archive.GetArchiveLength()) + " bytes)");
        }
        if (entry.offset == 0) {
            problems.push_back(where + ": its data is at offset 0, which the updater refuses");
        }

        CStringUTF8 fileName = entry.fileName;
        const std::string name = fileName.GetText();
        const InstallNameProblem nameProblem = CheckInstallName(name);
        if (nameProblem != InstallNameProblem::none) {
            problems.push_back(where + ": " + DescribeInstallNameProblem(nameProblem));
            // A name already reported is kept out of the map, so it is not reported again as a
            // duplicate.
            continue;
        }
        // try_emplace keeps the first index. Example: data\a.txt as entry 2 and sound\A.TXT as
        // entry 5 give "entry 5 (...): installs under the same name as entry 2".
        auto [first, added] = firstWithName.try_emplace(InstallNameKey(name), i);
        if (!added) {
            problems.push_back(where + ": installs under the same name as entry " +
                               std::to_string(first->second + 1) + " (" +
                               DisplayName(*archive.m_entries[first->second]) + ")");
        }
    }
    return problems;
}
