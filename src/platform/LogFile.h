// The run's log: lines are collected in memory and appended to the file in one write per
// batch (a full buffer, the end of a phase, the end of the run), so logging every file of
// a run costs a few writes, not a system call per line. Lines may come from any thread.
//
// The log never makes a run fail: once the file cannot be written (a folder that is not
// there, a full disk, no permission), it is left alone for the rest of the run and lines
// are dropped. It is kept below its limit by rotating once: when a batch would take the
// file past the limit, the file becomes the ".old" one (replacing the one before) and a
// new file is started.
#pragma once

#include "text/StringUTF8.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class CLogFile {
public:
    // Enough for a run of 20,000 files (two lines each) several times over.
    static constexpr uint64_t kDefaultLimitBytes = 8u << 20;
    static constexpr size_t kBatchBytes = 64u << 10;

    explicit CLogFile(CStringUTF8 path, uint64_t limitBytes = kDefaultLimitBytes);
    // Writes what is left.
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // One event, stamped with the local time; written with its batch.
    void Add(std::string_view event) noexcept;
    // Writes the lines collected so far.
    void Flush() noexcept;
    // Whether writing has failed, and the log is skipped from then on.
    bool HasFailed();
    const CStringUTF8& Path() const { return m_path; }

private:
    // Appends `bytes`, rotating first when they would take the file past the limit.
    bool Append(const std::string& bytes);
    void FlushLocked() noexcept;

    const CStringUTF8 m_path;
    const uint64_t m_limitBytes;
    std::mutex m_lock;
    std::string m_pending; // under m_lock
    bool m_failed = false; // under m_lock
};
