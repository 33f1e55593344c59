#include "patch/ArchiveDigest.h"

#include <stdexcept>

namespace {

// Three buffers: one being filled and written by the run while up to two wait for or are
// in the hash, which is enough to keep both sides busy when one of them is the slower.
constexpr size_t kBuffers = 3;

} // namespace

CArchiveDigest::CArchiveDigest(uint32_t chunkBytes)
    : m_chunkBytes(chunkBytes), m_busy(kBuffers, false) {
    for (size_t i = 0; i < kBuffers; ++i) {
        m_buffers.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkBytes));
    }
    m_thread = std::thread([this] { HashQueued(); });
}

CArchiveDigest::~CArchiveDigest() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_queue.clear();
        // The chunk being hashed, if any, finishes; the thread then sees m_stop.
    }
    m_changed.notify_all();
    m_thread.join();
}

unsigned char* CArchiveDigest::NextBuffer() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return !m_busy[m_nextBuffer] || m_failure; });
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return m_buffers[m_nextBuffer].get();
}

void CArchiveDigest::Add(uint64_t position, uint32_t count) {
    if (position > m_hashedUpTo) {
        throw std::logic_error("update.dat hashed with a gap");
    }
    const uint64_t end = position + count;
    if (end <= m_hashedUpTo) {
        return;
    }
    const auto skip = static_cast<uint32_t>(m_hashedUpTo - position);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_busy[m_nextBuffer] = true;
        m_queue.push_back({m_nextBuffer, skip, count - skip});
    }
    m_changed.notify_all();
    m_hashedUpTo = end;
    m_nextBuffer = (m_nextBuffer + 1) % m_buffers.size();
}

CSha256Digest CArchiveDigest::Finish() {
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // A chunk leaves the queue only once it is hashed: an empty queue means the thread
        // no longer touches m_sha.
        m_changed.wait(hold, [this] { return m_queue.empty() || m_failure; });
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }
    return m_sha.Finish();
}

void CArchiveDigest::HashQueued() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) {
            return;
        }
        const CQueued chunk = m_queue.front();
        hold.unlock();
        std::exception_ptr failure;
        try {
            m_sha.Update(m_buffers[chunk.buffer].get() + chunk.skip, chunk.count);
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        if (m_stop) {
            return; // the queue is gone
        }
        m_queue.pop_front();
        m_busy[chunk.buffer] = false;
        if (failure) {
            m_failure = failure;
        }
        m_changed.notify_all();
    }
}
