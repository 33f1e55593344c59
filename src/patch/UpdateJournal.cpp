/*
 * Names the journal and the staging folder inside an installation folder, and writes, parses and
 * reads the journal text. JournalText emits the header, the staging line, one tab-separated line
 * per move and the end line; the commit appends the commit record on its own. ParseJournal accepts
 * exactly that layout, optionally followed by the commit record. ReadJournal loads a file whole
 * before handing its text to ParseJournal.
 */
#include "patch/UpdateJournal.h"

#include "json/WholeFile.h"

#include <sstream>

namespace {

constexpr const char* kHeader = "VarnelUpdate journal 1";

// Splits at every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b", and a line without a
// tab gives one field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

} // namespace

CStringUTF8 JournalPath(const CStringUTF8& installFolder) {
    return CStringUTF8(CStringUTF8(installFolder).ToStdString() + "VarnelUpdate.journal");
}

CStringUTF8 StagingFolderPath(const CStringUTF8& installFolder) {
    return CStringUTF8(CStringUTF8(installFolder).ToStdString() + "VarnelUpdate.staging");
}

std::string JournalText(const CUpdateJournal& journal) {
    std::string text = std::string(kHeader) + "\n";
    text += "staging\t" + CStringUTF8(journal.stagingFolder).ToStdString() + "\n";
    for (const CCommitMove& move : journal.moves) {
        text += "move\t" + CStringUTF8(move.staged).ToStdString() + "\t" +
                CStringUTF8(move.target).ToStdString() + "\t" +
                CStringUTF8(move.backup).ToStdString() + "\t" + (move.existed ? "1" : "0") + "\n";
    }
    text += "end\n";
    return text;
}

std::optional<CUpdateJournal> ParseJournal(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) {
        return std::nullopt;
    }
    CUpdateJournal journal;
    bool ended = false;
    // Only whole lines count: a commit record cut short by a crash was never written.
    const bool endsWithLineFeed = !text.empty() && text.back() == '\n';
    while (std::getline(lines, line)) {
        // peek finding the end of the stream means this line was the text's last; without a final
        // line feed it was cut short and is dropped.
        const bool last = lines.peek() == std::char_traits<char>::eof();
        if (last && !endsWithLineFeed) {
            break;
        }
        const std::vector<std::string> fields = SplitFields(line);
        if (!ended && fields.size() == 2 && fields[0] == "staging") {
            journal.stagingFolder = CStringUTF8(fields[1]);
        } else if (!ended && fields.size() == 5 && fields[0] == "move" &&
                   (fields[4] == "0" || fields[4] == "1")) {
            journal.moves.push_back({CStringUTF8(fields[1]), CStringUTF8(fields[2]),
                                     CStringUTF8(fields[3]), fields[4] == "1"});
        } else if (!ended && line == "end") {
            ended = true;
        } else if (ended && line + "\n" == kJournalCommitRecord) {
            journal.committed = true;
        } else {
            return std::nullopt;
        }
    }
    // A journal with no end line or no staging folder was never written whole, so it is refused
    // rather than undone from a partial list of moves.
    if (!ended || journal.stagingFolder.IsEmpty()) {
        return std::nullopt;
    }
    return journal;
}

std::optional<CUpdateJournal> ReadJournal(CFileSystem& files, const CStringUTF8& path) {
    if (files.Inspect(path) != FileKind::regular) {
        return std::nullopt;
    }
    CFile file;
    std::vector<char> bytes;
    if (!ReadWholeFile(file, path, bytes)) {
        return std::nullopt;
    }
    // The bytes end with the zero that ReadWholeFile adds.
    return ParseJournal(std::string(bytes.data(), bytes.size() - 1));
}
