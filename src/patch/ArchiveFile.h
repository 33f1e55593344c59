// update.dat, open: the reader of the update archive. The worker opens it once with
// OpenArchive, walks m_entries in header order, and reads each entry's data through the
// CFile operations (Seek to `offset`, Read). The format is described in ArchiveFormat.cpp.
#pragma once

#include "patch/ArchiveEntry.h"
#include "platform/File.h"
#include "text/StringUTF8.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <span>
#include <vector>

class CArchiveFile : public CFile {
    // The entries and the map's nodes: an index of 100,000 entries is built at once and
    // goes at once, so it is laid out back to back in the pool's blocks instead of one heap
    // block per entry and per node. Declared first: it must outlive both containers.
    std::pmr::monotonic_buffer_resource m_pool;

public:
    // The pool takes its blocks from the default memory resource, or from `upstream`.
    CArchiveFile();
    explicit CArchiveFile(std::pmr::memory_resource* upstream);
    // Closes update.dat and deletes the entries.
    ~CArchiveFile() override;

    // The code page the stored names are in, when the package declares one; 0 (the
    // default) reads them in the ANSI code page. Set before OpenArchive.
    void SetNameCodePage(unsigned codePage);

    // Opens `path` read-only (not shared) and builds the index. False when the file cannot
    // be opened; throws CMultiString when the header is damaged or an entry cannot be
    // created (entries made before then stay in the object). Called once per object. On
    // success the file stays open, positioned behind the header block.
    bool OpenArchive(CStringUTF8 path);

    // The entry registered under `fileName`: the first in header order with that name.
    // Null when no entry has that name.
    CArchiveEntry* FindEntry(CStringUTF8 fileName);

    // Whether the entry's data lies wholly inside update.dat as it was when opened. The
    // header is checked by OpenArchive; the data is not, so the caller asks before it
    // writes anything.
    bool IsEntryInside(const CArchiveEntry& entry) const;
    // The first entry in header order whose data does not lie wholly inside the file, or
    // null when all do.
    const CArchiveEntry* FindEntryOutside() const;

    uint32_t GetHeaderSize() const { return m_nHeaderSize; }
    // The length of update.dat when it was opened.
    uint64_t GetArchiveLength() const { return m_nArchiveLength; }

    // Every entry, in the order of the records in the header block; owned by the object.
    std::vector<CArchiveEntry*> m_entries;
    // fileName -> entry, byte-wise ordered; of equal names only the first is registered.
    std::pmr::map<CStringUTF8, CArchiveEntry*> m_entryMap{&m_pool};

private:
    void ReadIndex();
    // The size word; sets m_nHeaderSize and m_nArchiveLength.
    void ReadHeaderSize();
    // The header block of m_nHeaderSize bytes, measured against the file first.
    std::vector<unsigned char> ReadHeaderBlock();
    // Room for `count` entries in the pool and in m_entries.
    std::span<CArchiveEntry> ReserveEntries(size_t count);
    // Makes the entry of the record at `position` in `slot` and registers it; returns the
    // record's length.
    uint64_t ReadEntry(std::span<const unsigned char> records, uint64_t position,
                       CArchiveEntry& slot);
    uint32_t ReadOrNothing(void* buffer, uint32_t count);

    unsigned m_nNameCodePage = 0;
    bool m_bNameCodePageKnown = true;
    uint32_t m_nHeaderSize = 0;
    uint64_t m_nArchiveLength = 0;
};
