/*
 * Checks each entry that lies inside update.dat by computing the CRC-32C of its data and comparing
 * it with the value kept in the entry's extra field, collecting one line per mismatch.
 */
#include "DamageCheck.h"

#include "ArchiveCheck.h"

std::vector<std::string> FindDamagedEntries(CArchiveFile& archive, CChecksummer& checksummer) {
    std::vector<std::string> damaged;
    for (const CArchiveEntry* entry : archive.m_entries) {
        if (!archive.IsEntryInside(*entry)) {
            continue;
        }
        const std::optional<uint32_t> crc =
            checksummer.Crc32cOf(archive, entry->offset, entry->size);
        // No value means the read stopped before size bytes, which is reported as damage too.
        if (!crc) {
            damaged.push_back(DisplayName(*entry) + ": damaged (update.dat ends inside its data)");
        } else if (*crc != entry->extra) {
            damaged.push_back(DisplayName(*entry) + ": damaged (crc32c " + Crc32cText(*crc) +
                              ", stored " + Crc32cText(entry->extra) + ")");
        }
    }
    return damaged;
}
