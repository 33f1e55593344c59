/*
 * Copies up to count bytes in chunks of at most kChunkBytes through CFile::CopyTo and reports each
 * chunk to the progress bar; 10 MiB goes as 4, 4 and 2 MiB.
 */
#include "Streaming.h"

#include <algorithm>

uint64_t CStreamer::Copy(CFile& from, CFile& to, uint64_t count, CProgress& progress) {
    uint64_t copied = 0;
    while (copied < count) {
        const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(kChunkBytes, count - copied));
        CFile::CopyFailure failure = CFile::CopyFailure::none;
        CFileException error;
        const uint32_t got = from.CopyTo(to, chunk, m_buffer.get(), failure, &error);
        if (failure != CFile::CopyFailure::none) {
            throw error;
        }
        copied += got;
        progress.Advance(got);
        // A short chunk means the source has ended, so the loop stops.
        if (got < chunk) {
            break;
        }
    }
    return copied;
}
