#include "platform/LogFile.h"

#include "platform/File.h"
#include "platform/LogClock.h"
#include "text/LogLine.h"

#include <new>
#include <system_error>
#include <utility>

CLogFile::CLogFile(CStringUTF8 path, uint64_t limitBytes)
    : m_path(std::move(path)), m_limitBytes(limitBytes) {}

CLogFile::~CLogFile() {
    Flush();
}

void CLogFile::Add(std::string_view event) noexcept {
    try {
        // Formatting happens outside the lock: the other thread waits only for the append.
        const std::string line = FormatLogLine(LocalLogTime(), event);
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_failed) {
            return;
        }
        m_pending += line;
        if (m_pending.size() >= kBatchBytes) {
            FlushLocked();
        }
    } catch (const std::bad_alloc&) {
        // No memory for the line: the event goes unlogged, the run goes on.
    } catch (const std::system_error&) {
        // The lock could not be taken: likewise.
    }
}

void CLogFile::Flush() noexcept {
    try {
        std::lock_guard<std::mutex> hold(m_lock);
        FlushLocked();
    } catch (const std::system_error&) {
        // The lock could not be taken: the lines stay for the next flush.
    }
}

bool CLogFile::HasFailed() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failed;
}

void CLogFile::FlushLocked() noexcept {
    if (m_pending.empty() || m_failed) {
        m_pending.clear();
        return;
    }
    if (!Append(m_pending)) {
        m_failed = true;
    }
    m_pending.clear();
}

bool CLogFile::Append(const std::string& bytes) {
    const unsigned flags = CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate |
                           CFile::shareDenyNone | CFile::typeBinary;
    try {
        CFile file;
        if (!file.Open(m_path, flags)) {
            return false;
        }
        const uint64_t length = file.GetLength();
        if (length > 0 && length + bytes.size() > m_limitBytes) {
            file.Close();
            // Should the old log not make way, this batch still goes to the end of the
            // current one: losing the lines would be worse than passing the limit once.
            const CStringUTF8 previous(RotatedLogPath(CStringUTF8(m_path).ToStdString()));
            ReplaceFileAtomically(m_path, previous);
            if (!file.Open(m_path, flags)) {
                return false;
            }
        }
        file.Seek(0, CFile::end);
        file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file.Close();
        return true;
    } catch (const CFileException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
