#include "patch/ArchiveFile.h"

#include "patch/ArchiveFormat.h"
#include "text/Conversion.h"
#include "text/MultiString.h"
#include "text/PathSplit.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kHeaderSizeUnreadable = "Archive Header Size が読み込めません";
constexpr const char* kHeaderUnreadable = "Archive Header が読み込みに失敗しました";
constexpr const char* kEntryNotCreated = "Archive Object が作成出来ません";

// The stored name is in the ANSI code page and may hold folders; the updater writes the
// entry directly into the installation folder, so only the file-name part is kept. The
// name is split after its conversion to UTF-8, where a backslash is always a separator
// (in code page 932 the byte 0x5C also ends some double-byte characters).
// `codePage` is the declared one, or 0 for the ANSI code page; `known` whether the system
// converts in it at all.
CStringUTF8 InstallNameOf(const std::string& rawName, unsigned codePage, bool known, bool& exact) {
    exact = true;
    // Plain ASCII reads the same in every ANSI code page and in UTF-8, and a stored name
    // (at most 255 bytes) always fits GetFileName's limits: the common case is cut by
    // GetFileName's rule directly, without its conversions.
    std::string_view name(rawName.c_str());
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (codePage != 0 && (!ascii || !known)) {
        return CStringUTF8(WideToUtf8(CodePageToWide(codePage, rawName, exact))).GetFileName();
    }
    if (!ascii) {
        return CStringUTF8(WideToUtf8(AnsiToWide(rawName))).GetFileName();
    }
    name.remove_prefix(FileNameStart(name));
    return CStringUTF8(std::string(name));
}

// How many records the block holds by their length bytes, a cut-off last one included; a
// damaged block is refused later by the parse itself.
size_t CountRecords(std::span<const unsigned char> block) {
    size_t count = 0;
    for (uint64_t position = 0; position < block.size();
         position += archive::RecordBytes(block[position])) {
        ++count;
    }
    return count;
}

} // namespace

CArchiveFile::CArchiveFile() = default;

CArchiveFile::CArchiveFile(std::pmr::memory_resource* upstream) : m_pool(upstream) {}

// The base closes update.dat afterwards; the pool's memory goes with the members.
CArchiveFile::~CArchiveFile() {
    m_entryMap.clear();
    for (CArchiveEntry* entry : m_entries) {
        std::destroy_at(entry);
    }
}

void CArchiveFile::SetNameCodePage(unsigned codePage) {
    m_nNameCodePage = codePage;
}

bool CArchiveFile::OpenArchive(CStringUTF8 path) {
    if (!Open(path, CFile::modeRead)) {
        return false;
    }
    ReadIndex();
    return true;
}

// A read that the platform reports as failed counts as a read that returned nothing, so
// every failure leaves OpenArchive as false or as one of the header messages.
uint32_t CArchiveFile::ReadOrNothing(void* buffer, uint32_t count) {
    try {
        return Read(buffer, count);
    } catch (const CFileException&) {
        return 0;
    }
}

void CArchiveFile::ReadIndex() {
    if (m_nNameCodePage != 0) {
        // Nothing converts exactly in a code page the system does not know, not even "".
        CodePageToWide(m_nNameCodePage, std::string(), m_bNameCodePageKnown);
    }
    ReadHeaderSize();
    if (m_nHeaderSize == 0) {
        return;
    }
    const std::vector<unsigned char> block = ReadHeaderBlock();
    const std::span<const unsigned char> records(block);
    const std::span<CArchiveEntry> slots = ReserveEntries(CountRecords(records));
    // The count steps through the block as the parse does, so every record has a slot.
    uint64_t position = 0;
    for (size_t made = 0; position < records.size(); ++made) {
        position += ReadEntry(records, position, slots[made]);
    }
}

void CArchiveFile::ReadHeaderSize() {
    unsigned char sizeWord[archive::kSizeWordBytes] = {};
    if (ReadOrNothing(sizeWord, sizeof sizeWord) != sizeof sizeWord) {
        throw CMultiString(kHeaderSizeUnreadable);
    }
    try {
        m_nArchiveLength = GetLength();
    } catch (const CFileException&) {
        throw CMultiString(kHeaderSizeUnreadable);
    }
    m_nHeaderSize = archive::ReadLittleEndian32(sizeWord);
}

std::vector<unsigned char> CArchiveFile::ReadHeaderBlock() {
    // Measured against the file before anything is allocated, so a hostile size word
    // cannot ask for more memory than the file itself holds.
    if (m_nHeaderSize > m_nArchiveLength - archive::kSizeWordBytes) {
        throw CMultiString(kHeaderUnreadable);
    }
    std::vector<unsigned char> block;
    try {
        block.resize(m_nHeaderSize);
    } catch (const std::bad_alloc&) {
        throw CMultiString(kHeaderUnreadable);
    }
    if (ReadOrNothing(block.data(), m_nHeaderSize) != m_nHeaderSize) {
        throw CMultiString(kHeaderUnreadable);
    }
    return block;
}

// The only memory the entries themselves need: each one is made in its slot without
// allocating, so this is where an index too large for the memory is refused.
std::span<CArchiveEntry> CArchiveFile::ReserveEntries(size_t count) {
    try {
        m_entries.reserve(count);
        return {std::pmr::polymorphic_allocator<>(&m_pool).allocate_object<CArchiveEntry>(count),
                count};
    } catch (const std::bad_alloc&) {
        throw CMultiString(kEntryNotCreated);
    }
}

uint64_t CArchiveFile::ReadEntry(std::span<const unsigned char> records, uint64_t position,
                                 CArchiveEntry& slot) {
    CArchiveEntry* entry = std::construct_at(&slot);
    // Until it is in m_entries, the entry is this function's to destroy.
    try {
        archive::CArchiveRecord record;
        if (!archive::ParseArchiveRecord(records, position, record)) {
            throw CMultiString(kHeaderUnreadable);
        }
        entry->nameLength = static_cast<uint8_t>(record.name.size());
        entry->rawName = std::move(record.name);
        entry->extra = record.extra;
        entry->size = record.size;
        entry->offset = record.offset;
        entry->fileName =
            InstallNameOf(entry->rawName, m_nNameCodePage, m_bNameCodePageKnown, entry->nameExact);
        m_entries.push_back(entry);
    } catch (...) {
        std::destroy_at(entry);
        throw;
    }
    // Packages are usually stored in name order, where the end is the right place.
    m_entryMap.try_emplace(m_entryMap.end(), entry->fileName, entry);
    return archive::RecordBytes(entry->nameLength);
}

CArchiveEntry* CArchiveFile::FindEntry(CStringUTF8 fileName) {
    auto found = m_entryMap.find(fileName);
    return found == m_entryMap.end() ? nullptr : found->second;
}

bool CArchiveFile::IsEntryInside(const CArchiveEntry& entry) const {
    return uint64_t(entry.offset) + entry.size <= m_nArchiveLength;
}

const CArchiveEntry* CArchiveFile::FindEntryOutside() const {
    for (const CArchiveEntry* entry : m_entries) {
        if (!IsEntryInside(*entry)) {
            return entry;
        }
    }
    return nullptr;
}
