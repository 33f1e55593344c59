/*
 * Hashes a file from its current position to its end, in 2 MiB chunks through one heap buffer.
 */
#include "platform/FileDigest.h"

#include <memory>

CSha256Digest Sha256OfRest(CFile& file) {
    constexpr uint32_t kChunk = 2u << 20;
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
    CSha256 sha;
    // A read of 0 bytes is the file's end and stops the loop.
    while (const uint32_t read = file.Read(buffer.get(), kChunk)) {
        sha.Update(buffer.get(), read);
    }
    return sha.Finish();
}
