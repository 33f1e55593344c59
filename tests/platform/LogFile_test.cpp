// The run's log on real files: lines wait for their batch, rotation keeps one old file,
// a log that cannot be written is skipped without a word, and two threads' lines arrive
// whole.
#include "platform/LogFile.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

// Each line is cut at '\n' by getline and so keeps its '\r'. The event is what lies between the
// 24-unit timestamp prefix and that '\r'. A failed check is recorded and the line is still parsed.
std::vector<std::string> Events(const std::string& bytes) {
    std::vector<std::string> events;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.ends_with("\r")) << line;
        // "YYYY-MM-DD hh:mm:ss.mmm " then the event.
        EXPECT_GT(line.size(), 24u) << line;
        // size() - 25 drops the 24-unit prefix and the final '\r'. A 30-unit line ending in
        // "first\r" gives substr(24, 5), which is "first".
        events.push_back(line.substr(24, line.size() - 25));
    }
    return events;
}

TEST(LogFile, LinesWaitForTheirBatchAndArriveInOrder) {
    CScratchFolder folder;
    const std::filesystem::path path = folder.Path() / "VarnelUpdate.log";
    // "earlier run" is 11 bytes and CRLF makes 13, which is why the reads below parse from
    // substr(13).
    WriteFileBytes(path, "earlier run\r\n");
    {
        CLogFile log(CStringUTF8(Utf8Of(path)));
        log.Add("first");
        log.Add("second: アップデート");
        // Add only queues: after two Adds the file still holds exactly the 13 earlier bytes.
        EXPECT_EQ(ReadFileBytes(path), "earlier run\r\n") << "nothing written per line";
        log.Flush();
        EXPECT_EQ(Events(ReadFileBytes(path).substr(13)),
                  (std::vector<std::string>{"first", "second: アップデート"}));
        // This line is never flushed, so only the destructor at the closing brace can write it.
        log.Add("third");
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes.starts_with("earlier run\r\n")) << "appended, not replaced";
    EXPECT_EQ(Events(bytes.substr(13)),
              (std::vector<std::string>{"first", "second: アップデート", "third"}))
        << "the destructor writes what is left";
}

TEST(LogFile, AFullBatchIsWrittenWithoutAFlush) {
    CScratchFolder folder;
    const std::filesystem::path path = folder.Path() / "big.log";
    CLogFile log(CStringUTF8(Utf8Of(path)));
    const std::string event(200, 'x');
    size_t added = 0;
    // Adds 200-byte events until the file first appears. The guard fails the test once twice
    // kBatchBytes of events has gone by with no write, so an Add that never starts a batch cannot
    // loop forever.
    while (!std::filesystem::exists(path)) {
        ASSERT_LT(added * event.size(), 2 * CLogFile::kBatchBytes) << "no batch was written";
        log.Add(event);
        ++added;
    }
    EXPECT_GE(std::filesystem::file_size(path), CLogFile::kBatchBytes);
    // Every added event is in the file, including the one that filled the batch.
    EXPECT_EQ(Events(ReadFileBytes(path)).size(), added);
}

TEST(LogFile, RotatesOnceWhenTheLimitWouldBePassed) {
    CScratchFolder folder;
    const std::filesystem::path path = folder.Path() / "VarnelUpdate.log";
    const std::filesystem::path old = folder.Path() / "VarnelUpdate.old.log";
    WriteFileBytes(old, "the run before the last\r\n");
    // 980 units plus CRLF is 982 bytes, 18 under the 1000-byte limit. Any timestamped line needs
    // at least 26 bytes (the 24-unit prefix plus CRLF), so this flush has to rotate.
    WriteFileBytes(path, std::string(980, 'a') + "\r\n");
    const uint64_t limit = 1000;
    {
        CLogFile log(CStringUTF8(Utf8Of(path)), limit);
        log.Add("fits no more");
        log.Flush();
    }
    // The older content of the .old file is gone: only one old file is kept.
    EXPECT_EQ(ReadFileBytes(old), std::string(980, 'a') + "\r\n") << "the previous one replaced";
    EXPECT_EQ(Events(ReadFileBytes(path)), (std::vector<std::string>{"fits no more"}));

    // Below the limit it is appended to; a batch on its own larger than the limit starts
    // a new file too, and is written whole.
    {
        CLogFile log(CStringUTF8(Utf8Of(path)), limit);
        log.Add("still fits");
        log.Flush();
        // The new line fits under the limit, so it is appended, giving two events.
        EXPECT_EQ(Events(ReadFileBytes(path)).size(), 2u);
        // At 1200 bytes this line alone is over the limit: the current file is rotated out and the
        // new file gets the line uncut.
        log.Add(std::string(1200, 'b'));
        log.Flush();
    }
    EXPECT_EQ(Events(ReadFileBytes(old)), (std::vector<std::string>{"fits no more", "still fits"}));
    EXPECT_EQ(Events(ReadFileBytes(path)), (std::vector<std::string>{std::string(1200, 'b')}));
    // A second rotation replaces the .old file instead of making a longer chain of names.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "VarnelUpdate.old.old.log"));
}

TEST(LogFile, ALogThatCannotBeWrittenIsSkipped) {
    CScratchFolder folder;
    // A directory where the log file should be makes opening it as a file fail.
    std::filesystem::create_directory(folder.Path() / "a folder");
    const struct {
        const char* name;
        std::filesystem::path path;
    } cases[] = {
        {"folder missing", folder.Path() / "missing" / "VarnelUpdate.log"},
        {"a folder by that name", folder.Path() / "a folder"},
#if !defined(_WIN32)
        {"a full disk", "/dev/full"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogFile log(CStringUTF8(Utf8Of(c.path)));
        log.Add("lost");
        EXPECT_FALSE(log.HasFailed()) << "nothing tried before the batch";
        log.Flush();
        EXPECT_TRUE(log.HasFailed());
        // After a failure, later Adds and Flushes must go on quietly; the checks below show
        // nothing was created.
        log.Add("skipped");
        log.Flush();
    }
    // The log does not create a missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "a folder"));
}

TEST(LogFile, LinesFromTwoThreadsArriveWhole) {
    CScratchFolder folder;
    const std::filesystem::path path = folder.Path() / "threads.log";
    constexpr int kLines = 5000;
    {
        CLogFile log(CStringUTF8(Utf8Of(path)));
        // Each line carries its side letter, a counter and 40 copies of the letter, so a line cut
        // or mixed with another no longer matches the pattern checked below.
        auto add = [&log](char side) {
            for (int i = 0; i < kLines; ++i) {
                log.Add(std::string(1, side) + " " + std::to_string(i) + " " +
                        std::string(40, side));
            }
        };
        std::thread worker(add, 'w');
        // The main thread adds its own lines while the worker runs.
        add('d');
        worker.join();
    }
    // next[0] counts 'w' lines and next[1] counts 'd' lines. Each side's counter must come in
    // order 0, 1, 2, … however the two sides interleave.
    int next[2] = {0, 0};
    for (const std::string& event : Events(ReadFileBytes(path))) {
        const int side = event[0] == 'w' ? 0 : 1;
        ASSERT_EQ(event, std::string(1, event[0]) + " " + std::to_string(next[side]) + " " +
                             std::string(40, event[0]));
        ++next[side];
    }
    // All 5000 lines of each side arrived, none lost or repeated.
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

} // namespace
