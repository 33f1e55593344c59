#include "Crc32cCopy.h"

#include "patch/Crc32c.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Small enough that a block read into the buffer is still in the processor's cache when it
// is checksummed and written: with 4 MiB blocks the write alone took several times longer
// than an in-kernel copy of the same file.
constexpr uint32_t kBlockBytes = 256u << 10;
constexpr uint32_t kBlocks = 4;
// Below this a second thread costs more to start than it saves.
constexpr uint64_t kTwoThreadBytes = 2u << 20;

} // namespace

uint64_t CCrc32cCopier::Copy(CFile& from, CFile& to, uint64_t count, CProgress& progress,
                             uint32_t& crc) {
    if (!m_blocks) {
        m_blocks = std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes * kBlocks);
    }
    if (count < kTwoThreadBytes) {
        return CopyInOneThread(from, to, count, progress, crc);
    }
    return CopyInTwoThreads(from, to, count, progress, crc);
}

uint64_t CCrc32cCopier::CopyInOneThread(CFile& from, CFile& to, uint64_t count, CProgress& progress,
                                        uint32_t& crc) {
    unsigned char* block = m_blocks.get();
    uint64_t copied = 0;
    while (copied < count) {
        const auto want = static_cast<uint32_t>(std::min<uint64_t>(kBlockBytes, count - copied));
        const uint32_t got = from.Read(block, want);
        crc = ExtendCrc32c(crc, block, got);
        to.Write(block, got);
        copied += got;
        progress.Advance(got);
        if (got < want) {
            break;
        }
    }
    return copied;
}

// This thread reads and checksums block after block while a second one writes them, so the
// two copies through the process overlap: on two cores the whole takes about as long as an
// in-kernel copy. A failure on either side stops both; the first is rethrown here.
uint64_t CCrc32cCopier::CopyInTwoThreads(CFile& from, CFile& to, uint64_t count,
                                         CProgress& progress, uint32_t& crc) {
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t sizes[kBlocks] = {};
    uint64_t filled = 0;  // blocks read
    uint64_t written = 0; // blocks written
    bool readingEnded = false;
    std::exception_ptr writeFailure;
    auto block = [this](uint64_t index) {
        return m_blocks.get() + (index % kBlocks) * kBlockBytes;
    };

    std::thread writer([&] {
        try {
            for (uint64_t index = 0;; ++index) {
                uint32_t size = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return filled > index || readingEnded; });
                    if (filled <= index) {
                        return;
                    }
                    size = sizes[index % kBlocks];
                }
                to.Write(block(index), size);
                {
                    std::lock_guard lock(mutex);
                    ++written;
                }
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            writeFailure = std::current_exception();
            changed.notify_all();
        }
    });

    std::exception_ptr readFailure;
    uint64_t copied = 0;
    try {
        for (uint64_t index = 0; copied < count; ++index) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return index - written < kBlocks || writeFailure; });
                if (writeFailure) {
                    break;
                }
            }
            const auto want =
                static_cast<uint32_t>(std::min<uint64_t>(kBlockBytes, count - copied));
            const uint32_t got = from.Read(block(index), want);
            crc = ExtendCrc32c(crc, block(index), got);
            {
                std::lock_guard lock(mutex);
                sizes[index % kBlocks] = got;
                ++filled;
            }
            changed.notify_all();
            copied += got;
            progress.Advance(got);
            if (got < want) {
                break;
            }
        }
    } catch (...) {
        readFailure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        readingEnded = true;
    }
    changed.notify_all();
    writer.join();

    if (writeFailure) {
        std::rethrow_exception(writeFailure);
    }
    if (readFailure) {
        std::rethrow_exception(readFailure);
    }
    return copied;
}
