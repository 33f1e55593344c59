// What a failure of the update says in the log and which outcome it is.
#include "patch/RunFailure.h"
#include "patch/RunReport.h"
#include "patch/UpdateMessages.h"
#include "platform/FailureReport.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#endif
#include <stdexcept>

namespace {

namespace msg = update_messages;

// What the file error of the table below says of itself.
std::string DiskFullText() {
    // Builds the same exception as the table, so the expected text is whatever CFileException
    // itself says on this platform.
    return CFileException(CFileException::diskFull, ENOSPC, "C:\\g\\a")
        .GetErrorMessage()
        .ToStdString();
}

TEST(RunFailure, EachUpdateMessageStandsForItsOutcome) {
    const struct {
        const char* text;
        RunOutcome outcome;
    } cases[] = {
        {msg::kNoUninstallList, RunOutcome::systemInfo},
        {msg::kNoUpdateData, RunOutcome::package},
        {msg::kDamaged, RunOutcome::package},
        {msg::kSignatureNotVerified, RunOutcome::package},
        {msg::kReadFailed, RunOutcome::readWrite},
        {msg::kCreateFailed, RunOutcome::readWrite},
        {msg::kWriteFailed, RunOutcome::readWrite},
        {msg::kNoSpace, RunOutcome::noSpace},
        {msg::kInUse, RunOutcome::fileInUse},
        {"some other text", RunOutcome::unexpected},
    };
    // A text equal to none of the known messages maps to unexpected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OutcomeOfUpdateMessage(c.text), c.outcome);
    }
    // A formatted message keeps the outcome of its format.
    try {
        // Fail does not return: it throws a CRunFailure with the path put into the message.
        Fail(msg::kWriteFailed, CStringUTF8("C:\\Game\\a.bin"), ENOSPC);
        FAIL() << "Fail returned";
    } catch (const CRunFailure& failure) {
        EXPECT_EQ(CStringUTF8(failure.m_strText).ToStdString(),
                  "C:\\Game\\a.bin の書き込みに失敗しました。");
        // The outcome follows the format, readWrite for kWriteFailed, even though the code passed
        // is ENOSPC; the code is only kept alongside it.
        EXPECT_EQ(failure.m_outcome, RunOutcome::readWrite);
        EXPECT_EQ(failure.m_systemError, uint32_t(ENOSPC));
    }
}

TEST(RunReport, FailureLineCarriesTheSystemsCodeAndText) {
    // A code of 0 adds nothing to the line.
    EXPECT_EQ(FailureLogLine(CStringUTF8("a.bin の作成に失敗しました。"), 0),
              "failure: a.bin の作成に失敗しました。");
#ifdef _WIN32
    // FormatMessageW's text, without its line break and final period.
    const std::string described = DescribeSystemError(ERROR_FILE_NOT_FOUND).ToStdString();
    // On Windows only the shape is checked, since the system's wording depends on the
    // installation.
    EXPECT_TRUE(described.starts_with("Win32 error 2: ")) << described;
    EXPECT_GT(described.size(), std::string("Win32 error 2: ").size());
    EXPECT_FALSE(described.ends_with(".") || described.ends_with("\n")) << described;
#else
    const std::string described = "errno 2: No such file or directory";
    EXPECT_EQ(DescribeSystemError(ENOENT).ToStdString(), described);
#endif
    // A nonzero code adds its description in parentheses after the text.
    EXPECT_EQ(FailureLogLine(CStringUTF8("a.bin の作成に失敗しました。"), 2),
              "failure: a.bin の作成に失敗しました。 (" + described + ")");
}

// Silent: the log alone; otherwise the same text in one message box as well.
TEST(RunReport, FailuresAreToldOnceAndSortedByOutcome) {
    // Each failure is reported twice, with a window and silent, and must give the same outcome and
    // log line both times.
    const struct {
        const char* name;
        std::exception_ptr failure;
        RunOutcome outcome;
        std::string message;
        std::string logged;
    } cases[] = {
        {"a run failure with its code",
         std::make_exception_ptr(
             CRunFailure("x.dat の読み込みに失敗しました。", RunOutcome::readWrite, EACCES)),
         RunOutcome::readWrite, "x.dat の読み込みに失敗しました。",
         "failure: x.dat の読み込みに失敗しました。 (" + DescribeSystemError(EACCES).ToStdString() +
             ")"},
        {"a message of no known outcome", std::make_exception_ptr(CMultiString("何か")),
         RunOutcome::unexpected, "何か", "failure: 何か"},
        {"a file error",
         std::make_exception_ptr(CFileException(CFileException::diskFull, ENOSPC, "C:\\g\\a")),
         RunOutcome::unexpected, std::string(kUnexpectedFailure) + "\n" + DiskFullText(),
         std::string("failure: ") + kUnexpectedFailure + "\\n" + DiskFullText() + " (" +
             DescribeSystemError(ENOSPC).ToStdString() + ")"},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")),
         RunOutcome::unexpected, std::string(kUnexpectedFailure) + "\nboom",
         std::string("failure: ") + kUnexpectedFailure + "\\nboom"},
    };
    // A CRunFailure or a CMultiString is shown as it is; a CFileException or any other exception
    // is unexpected and shown after kUnexpectedFailure and a line break.
    for (const auto& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", with a window"));
            CScratchFolder folder;
            CScriptedPlatform platform;
            CPlatformScope scope(platform);
            const std::filesystem::path path = folder.Path() / "run.log";
            {
                // The log and the report live in this block, so they are destroyed before the file
                // is read back.
                CLogFile log(CStringUTF8(Utf8Of(path)));
                const CRunReport report(&log, silent);
                EXPECT_EQ(report.Failure(c.failure), c.outcome);
            }
            const std::string bytes = ReadFileBytes(path);
            // The first 24 bytes of the line are not compared; what follows must be the failure
            // line ending in CRLF.
            ASSERT_GT(bytes.size(), 24u);
            // In the log a line break in the text is written as the two characters \n, so each
            // failure stays on one line, while the message box keeps the real break.
            EXPECT_EQ(bytes.substr(24), c.logged + "\r\n");
            const auto boxes = platform.MessageBoxes();
            // A silent report writes the log only; otherwise there is exactly one message box.
            ASSERT_EQ(boxes.size(), silent ? 0u : 1u);
            if (!silent) {
                EXPECT_EQ(Narrow(boxes[0].text), c.message);
            }
        }
    }
}

TEST(RunReport, WithoutALogOnlyTheMessageBoxRemains) {
    CScriptedPlatform platform;
    CPlatformScope scope(platform);
    // Made without a log: Note has nowhere to go, while Tell and Failure still show boxes.
    const CRunReport report;
    report.Note("nowhere");
    report.Tell(CStringUTF8("アップデートが完了しました。"));
    EXPECT_EQ(report.Failure(std::make_exception_ptr(
                  CRunFailure("ゲームがインストールされていません。", RunOutcome::notInstalled))),
              RunOutcome::notInstalled);
    const auto boxes = platform.MessageBoxes();
    // Two boxes, from Tell and then Failure; Note showed none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[0].text), "アップデートが完了しました。");
    EXPECT_EQ(Narrow(boxes[1].text), "ゲームがインストールされていません。");
}

} // namespace
