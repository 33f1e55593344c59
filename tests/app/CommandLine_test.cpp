// The updater's arguments and the exit code of every outcome.
#include "app/CommandLine.h"
#include "app/ExitCode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"/silent", {L"/silent"}},
        {L"  /SILENT\t/log=C:\\x\\y.log ", {L"/SILENT", L"/log=C:\\x\\y.log"}},
        {L"/log=\"C:\\Program Files\\Game\\update.log\" /silent",
         {L"/log=C:\\Program Files\\Game\\update.log", L"/silent"}},
        {L"\"/log=C:\\a b\\\"", {L"/log=C:\\a b\""}},
        {L"\"/log=C:\\a b\\\\\" /silent", {L"/log=C:\\a b\\", L"/silent"}},
        {L"a\\\\b \\\\\\\"c", {L"a\\\\b", L"\\\"c"}},
        {L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},
        {L"\"\"", {L""}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE takes narrow text, so each wchar_t is copied into a char. That keeps the
        // text intact here because every line in the table is ASCII.
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)).c_str());
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

// Options are matched in any letter case, and only with a leading '/'. A later /log= replaces an
// earlier one. A /log= with an empty path, or /log without '=', goes to unknown instead of setting
// logPath. Unrecognised arguments are kept verbatim and in order, and they do not stop /silent
// from being recognised.
TEST(CommandLine, KnowsSilentLogAndHelpInAnyLetterCase) {
    const struct {
        const wchar_t* line;
        bool silent;
        std::optional<std::wstring> logPath;
        bool help;
        std::vector<std::wstring> unknown;
    } cases[] = {
        {L"", false, std::nullopt, false, {}},
        {L"/silent", true, std::nullopt, false, {}},
        {L"/Silent /LOG=D:\\Logs\\Run.log", true, L"D:\\Logs\\Run.log", false, {}},
        {L"/log=\"C:\\a b\\x.log\"", false, L"C:\\a b\\x.log", false, {}},
        {L"/log=a.log /log=b.log", false, L"b.log", false, {}},
        {L"/?", false, std::nullopt, true, {}},
        {L"/log=", false, std::nullopt, false, {L"/log="}},
        {L"/log", false, std::nullopt, false, {L"/log"}},
        {L"-silent /quiet silent", false, std::nullopt, false, {L"-silent", L"/quiet", L"silent"}},
        {L"/silent /verysilent", true, std::nullopt, false, {L"/verysilent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)).c_str());
        const CCommandLine parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.silent, c.silent);
        EXPECT_EQ(parsed.logPath, c.logPath);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.unknown, c.unknown);
    }
}

// The published table: a launcher depends on these exact numbers.
TEST(ExitCode, EveryOutcomeHasItsOwnPublishedCode) {
    // The name column is the text the log's end line prints, as in "end: usage, exit code 2". No
    // outcome uses codes 4 to 9.
    const struct {
        RunOutcome outcome;
        int code;
        const char* name;
    } table[] = {
        {RunOutcome::done, 0, "done"},
        {RunOutcome::unexpected, 1, "unexpected"},
        {RunOutcome::usage, 2, "usage"},
        {RunOutcome::cancelled, 3, "closed-without-updating"},
        {RunOutcome::alreadyInstalled, 10, "already-installed"},
        {RunOutcome::gameRunning, 11, "game-running"},
        {RunOutcome::notInstalled, 12, "not-installed"},
        {RunOutcome::systemInfo, 13, "systeminfo-missing-or-damaged"},
        {RunOutcome::package, 14, "package-missing-or-damaged"},
        {RunOutcome::noSpace, 15, "not-enough-space"},
        {RunOutcome::fileInUse, 16, "file-in-use"},
        {RunOutcome::readWrite, 17, "read-or-write-failure"},
        {RunOutcome::recovered, 18, "recovered-previous-run"},
    };
    std::set<int> codes;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExitCodeOf(row.outcome), row.code);
        EXPECT_STREQ(RunOutcomeName(row.outcome), row.name);
        // set::insert reports false in .second when the code is already present, so a code reused
        // by a second row fails here.
        EXPECT_TRUE(codes.insert(row.code).second) << "two outcomes share a code";
    }
}

} // namespace
