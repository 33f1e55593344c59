// The SHA-256 of update.dat, taken from the very bytes the update run copies, so that what
// is checked is what is installed and the file is read only once. Hashing runs on a thread
// of its own and overlaps the copy: the run reads each chunk into one of a few buffers
// lent by this object, writes it out, and hands it over; it waits only when every buffer
// is still being hashed.
#pragma once

#include "platform/Crypto.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CArchiveDigest {
public:
    // `chunkBytes`: the most the run reads into one buffer.
    explicit CArchiveDigest(uint32_t chunkBytes);
    // Stops hashing (a failed run does not wait for the rest) and ends the thread.
    ~CArchiveDigest();
    CArchiveDigest(const CArchiveDigest&) = delete;
    CArchiveDigest& operator=(const CArchiveDigest&) = delete;

    // A buffer for the next chunk; waits while every buffer is being hashed. The same one
    // is returned until Add hands it over.
    unsigned char* NextBuffer();
    // The buffer from NextBuffer now holds `count` bytes of update.dat from `position`.
    // Bytes already hashed are skipped (data that several records share, or records out of
    // file order); `position` must not lie beyond HashedUpTo.
    void Add(uint64_t position, uint32_t count);
    // Every byte before this position is hashed or queued; the run reads the bytes no entry
    // covers (the header, gaps, the end) from here.
    uint64_t HashedUpTo() const { return m_hashedUpTo; }
    // Waits for the queued chunks and returns the digest of bytes 0 to HashedUpTo. Throws
    // what the platform's hashing threw.
    CSha256Digest Finish();

private:
    struct CQueued {
        size_t buffer;
        uint32_t skip;
        uint32_t count;
    };
    void HashQueued();

    uint32_t m_chunkBytes;
    std::vector<std::unique_ptr<unsigned char[]>> m_buffers;
    // Run's side only.
    uint64_t m_hashedUpTo = 0;
    size_t m_nextBuffer = 0;

    // Shared with the hashing thread, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CQueued> m_queue;
    std::vector<bool> m_busy;
    bool m_stop = false;
    std::exception_ptr m_failure;

    CSha256 m_sha; // the hashing thread's alone until Finish
    std::thread m_thread;
};
