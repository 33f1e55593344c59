/*
 * Streams a planned package into update.dat. It writes a little-endian size word, then the header
 * block, then each entry's data at the offset the plan gave it, zero-padded up to there. Each
 * source file is copied through CStreamer, with or without CRC-32C, and must still have exactly
 * its planned length. With CRC-32C, the header block is written again over the first one once all
 * the data is in, because only then are the CRCs known. CFileException from any step becomes a
 * tool failure with the I/O exit code.
 */
#include "ArchiveWriter.h"

#include "Paths.h"
#include "ToolError.h"
#include "patch/ArchiveFormat.h"
#include "platform/File.h"

#include <algorithm>
#include <vector>

namespace {

// Zero bytes up to `offset`, where the plan put the next entry's data; returns `offset`.
uint64_t WritePadding(CFile& archive, uint64_t position, uint64_t offset, CProgress& progress) {
    static constexpr unsigned char kZeros[kDataAlignment] = {};
    // The gap is filled in pieces no larger than the zero table, so a gap of any size works.
    while (position < offset) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(sizeof kZeros, offset - position));
        archive.Write(kZeros, count);
        progress.Advance(count);
        position += count;
    }
    return position;
}

} // namespace

void WriteArchive(const CPackagePlan& plan, CFile& archive, CStreamer& streamer,
                  CProgress& progress, EntryChecksum checksum) {
    // Receives the reason when a source file cannot be opened; other file errors arrive as
    // CFileException and are caught at the end.
    CFileException error;
    try {
        unsigned char sizeWord[archive::kSizeWordBytes];
        archive::WriteLittleEndian32(sizeWord, static_cast<uint32_t>(plan.headerBlock.size()));
        archive.Write(sizeWord, sizeof sizeWord);
        archive.Write(plan.headerBlock.data(), static_cast<uint32_t>(plan.headerBlock.size()));
        progress.Advance(sizeof sizeWord + plan.headerBlock.size());

        // Counts the bytes written so far, so that WritePadding knows how far each entry's offset
        // lies ahead.
        uint64_t position = sizeof sizeWord + plan.headerBlock.size();
        std::vector<uint32_t> crcs;
        crcs.reserve(plan.entries.size());
        for (const CPlannedEntry& entry : plan.entries) {
            position = WritePadding(archive, position, entry.offset, progress);
            const std::string sourcePath = PathToUtf8(entry.source);
            CFile source;
            if (!source.Open(sourcePath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
                Fail(kExitIoError,
                     "cannot read " + sourcePath + ": " + error.GetErrorMessage().GetText());
            }
            // Stays 0 when no checksum is taken, which is the value the header's extra word then
            // carries.
            uint32_t crc = 0;
            const uint64_t copied =
                checksum == EntryChecksum::crc32c
                    ? streamer.CopyWithCrc32c(source, archive, entry.size, progress, crc)
                    : streamer.Copy(source, archive, entry.size, progress);
            unsigned char extra;
            // A short copy means the source shrank; a successful one-byte read past the planned
            // size means it grew.
            if (copied != entry.size || source.Read(&extra, 1) != 0) {
                Fail(kExitIoError, sourcePath + " changed while it was being packed");
            }
            crcs.push_back(crc);
            position += entry.size;
        }
        if (checksum == EntryChecksum::crc32c) {
            // The records keep their lengths, so the block with the CRCs that are only
            // known now takes the place of the one written first.
            const std::string header = HeaderBlockWithExtras(plan, crcs);
            // The header's length is unchanged, so overwriting it just after the size word leaves
            // every data offset valid.
            archive.Seek(sizeof sizeWord, CFile::begin);
            archive.Write(header.data(), static_cast<uint32_t>(header.size()));
        }
        // Closed inside the try, so an error on closing becomes a tool failure as well.
        archive.Close();
    } catch (CFileException& failure) {
        Fail(kExitIoError, std::string(failure.GetErrorMessage().GetText()));
    }
}
