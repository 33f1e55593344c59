/*
 * Finds the publisher key slot, the RCDATA resource IDR_PUBLISHER_KEY, inside a PE executable, and
 * reads or fills it. LocatePublisherKeySlot walks the DOS and PE headers, the data directories,
 * the section table and the type, name and language levels of the resource tree. Every offset goes
 * through CImage, so a malformed file is refused instead of being read out of bounds.
 * ReadUpdaterKey and FillUpdaterKey each load the whole file, locate the slot and parse it.
 * FillUpdaterKey then writes the filled slot at its file offset through the same open handle.
 */
#include "UpdaterKeySlot.h"

#include "ToolError.h"
#include "patch/ArchiveFormat.h"
#include "patch/PackageSignature.h"
#include "patch/PublisherKeySlot.h"
#include "platform/File.h"
#include "res/resource.h"

#include <vector>

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectory = 2;
// These are data directory indices: 2 is the resource table and 4 is the certificate table, whose
// size alone shows an Authenticode signature.
constexpr uint32_t kSecurityDirectory = 4;
constexpr uint32_t kRcDataType = 10;
// The same high bit means two things. In an entry's OffsetToData it marks a subtable, and in its
// Name field it marks a string name instead of an id.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kNameIsStringBit = 0x80000000u;
// Far above any updater; a larger file is not read into memory.
constexpr uint64_t kLargestExecutable = 256ull << 20;

// Little-endian reads from the file's bytes; any read outside them refuses the file.
class CImage {
public:
    // Keeps a reference to name, which must outlive the image.
    CImage(std::span<const uint8_t> bytes, const std::string& name)
        : m_bytes(bytes), m_name(name) {}

    [[noreturn]] void Refuse(const std::string& why) const {
        Fail(kExitRefused, m_name + ": " + why);
    }

    void Require(uint64_t offset, uint64_t size, const char* what) const {
        // Written so that neither test can overflow: with 100 bytes, offset 98 and size 4 give 4 >
        // 2, so the read is refused.
        if (offset > m_bytes.size() || size > m_bytes.size() - offset) {
            Refuse(std::string(what) + " lies beyond the end of the file");
        }
    }
    uint16_t U16(uint64_t offset, const char* what) const {
        Require(offset, 2, what);
        return uint16_t(m_bytes[offset] | m_bytes[offset + 1] << 8);
    }
    uint32_t U32(uint64_t offset, const char* what) const {
        Require(offset, 4, what);
        return archive::ReadLittleEndian32(m_bytes.data() + offset);
    }

private:
    std::span<const uint8_t> m_bytes;
    const std::string& m_name;
};

// Holds a section header's VirtualAddress, VirtualSize, SizeOfRawData and PointerToRawData, filled
// from header offsets 12, 8, 16 and 20.
struct CSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// The file offset of `size` bytes at `rva`, which must lie wholly in one section's data
// in the file (bytes past a section's virtual size are not loaded, so they do not count).
uint64_t FileOffsetOf(const CImage& image, const std::vector<CSection>& sections, uint32_t rva,
                      uint32_t size, const char* what) {
    for (const CSection& section : sections) {
        // The usable extent is the smaller of the raw and virtual sizes; a zero virtual size
        // leaves the raw size.
        uint64_t extent = section.rawSize;
        if (section.virtualSize != 0 && section.virtualSize < extent) {
            extent = section.virtualSize;
        }
        // The first section that holds the rva decides. Example: a section at 0x3000 with virtual
        // size 0x200, raw size 0x400 and raw offset 0x1800 maps rva 0x3100 of 0x80 bytes to file
        // offset 0x1900.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) {
            const uint64_t inside = rva - section.virtualAddress;
            if (size > extent - inside) {
                image.Refuse(std::string(what) + " runs past the end of its section");
            }
            const uint64_t offset = uint64_t(section.rawOffset) + inside;
            image.Require(offset, size, what);
            return offset;
        }
    }
    image.Refuse(std::string(what) + " lies in no section of the file");
}

// One level of the resource tree. `directory` is the level's offset inside the resource
// directory, which starts at file offset `base` and spans `span` bytes; the entry for `id`
// (an id entry, not a named one) gives its OffsetToData. Refuses a second entry for `id`:
// which one the system would take is not for updpack to guess.
std::optional<uint32_t> FindEntry(const CImage& image, uint64_t base, uint32_t span,
                                  uint32_t directory, uint32_t id, const char* level) {
    // A table is a 16-byte header followed by 8-byte entries; the header's words at 12 and 14
    // count the named and id entries. The table and its entries must lie inside the resource
    // directory's span.
    if (directory > span || span - directory < 16) {
        image.Refuse(std::string("the resource directory's ") + level + " table lies outside it");
    }
    const uint64_t at = base + directory;
    const uint32_t count = uint32_t(image.U16(at + 12, "the resource directory")) +
                           image.U16(at + 14, "the resource directory");
    // Example: a table at 0x20 in a 0x100 span has 0xD0 bytes left for entries, which is room for
    // 26.
    if (uint64_t(count) * 8 > span - directory - 16) {
        image.Refuse(std::string("the resource directory's ") + level +
                     " table has more entries than fit in it");
    }
    std::optional<uint32_t> found;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = at + 16 + uint64_t(i) * 8;
        const uint32_t name = image.U32(entry, "the resource directory");
        // Named entries are skipped by their high bit. Every id entry is scanned, so a duplicate
        // is caught.
        if ((name & kNameIsStringBit) == 0 && name == id) {
            if (found) {
                image.Refuse(std::string("the resource directory names one ") + level + " twice");
            }
            found = image.U32(entry + 4, "the resource directory");
        }
    }
    return found;
}

uint32_t Subdirectory(const CImage& image, uint32_t offsetToData, const char* level) {
    if ((offsetToData & kSubdirectoryBit) == 0) {
        image.Refuse(std::string("the resource directory's ") + level +
                     " entry holds data where a table belongs");
    }
    // With the flag cleared, the offset is relative to the start of the resource directory.
    return offsetToData & ~kSubdirectoryBit;
}

std::vector<uint8_t> ReadWholeFile(CFile& file, const std::string& path) {
    try {
        const uint64_t length = file.GetLength();
        // The cap keeps the length well inside the 32-bit count of the single Read below.
        if (length > kLargestExecutable) {
            Fail(kExitRefused, path + " is too large to be the updater");
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // An empty file gives an empty vector, which LocatePublisherKeySlot then refuses for
        // lacking an MZ header.
        if (length > 0 && file.Read(bytes.data(), uint32_t(length)) != length) {
            Fail(kExitIoError, "cannot read " + path + ": it changed while it was read");
        }
        return bytes;
    } catch (CFileException& error) {
        Fail(kExitIoError, "cannot read " + std::string(error.GetErrorMessage().GetText()));
    }
}

void Open(CFile& file, const std::string& path, unsigned flags) {
    CFileException error;
    if (!file.Open(path, flags, &error)) {
        Fail(kExitIoError, "cannot open " + std::string(error.GetErrorMessage().GetText()));
    }
}

std::string KeyIdText(const CP256PublicKey& key) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Lower-case hex, high nibble first: a byte of 0x3A becomes "3a".
    for (uint8_t byte : PublicKeyId(key)) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The slot's contents; refuses a malformed one.
CKeySlotContents ParseSlot(std::span<const uint8_t> image, const CKeySlotLocation& location,
                           const std::string& path) {
    // The location came from LocatePublisherKeySlot over the same bytes, and that call already
    // checked that the slot lies inside them.
    const CKeySlotContents contents =
        ParsePublisherKeySlot(image.subspan(size_t(location.offset), location.size));
    if (contents.state == KeySlotState::malformed) {
        Fail(kExitRefused, path + ": the publisher key slot is damaged (" +
                               std::to_string(location.size) +
                               " bytes that are not a well-formed slot)");
    }
    return contents;
}

} // namespace

CKeySlotLocation LocatePublisherKeySlot(std::span<const uint8_t> bytes, const std::string& name) {
    const CImage image(bytes, name);
    // 0x40 bytes cover the DOS header up to the PE header offset at 0x3C.
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') {
        image.Refuse("not a Windows executable (no MZ header)");
    }
    const uint64_t pe = image.U32(0x3C, "the PE header");
    // 24 bytes cover the 4-byte PE signature and the 20-byte file header, which holds the section
    // count at 6 and the optional header's size at 20.
    image.Require(pe, 24, "the PE header");
    if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0) {
        image.Refuse("not a Windows executable (no PE signature)");
    }
    const uint16_t sectionCount = image.U16(pe + 6, "the PE header");
    const uint16_t optionalSize = image.U16(pe + 20, "the PE header");
    const uint64_t optional = pe + 24;
    image.Require(optional, optionalSize, "the optional header");

    uint64_t directories = 0;
    uint64_t countAt = 0;
    // An optional header too short to hold its magic reads as 0 and is refused below.
    const uint16_t magic = optionalSize >= 2 ? image.U16(optional, "the optional header") : 0;
    // PE32+ puts the directory count and the directories 16 bytes further into the optional header
    // than PE32 does.
    if (magic == kPe32Magic) {
        countAt = optional + 92;
        directories = optional + 96;
    } else if (magic == kPe32PlusMagic) {
        countAt = optional + 108;
        directories = optional + 112;
    } else {
        image.Refuse("not a PE32 or PE32+ executable");
    }
    // The count word sits just before the directories, so this check also keeps the count inside
    // the optional header.
    if (directories > optional + optionalSize) {
        image.Refuse("the optional header is too short for its data directories");
    }
    const uint32_t directoryCount = image.U32(countAt, "the optional header");
    if (uint64_t(directoryCount) * 8 > optional + optionalSize - directories) {
        image.Refuse("the data directories run past the optional header");
    }
    auto directory = [&](uint32_t index, uint32_t& address, uint32_t& size) {
        address = size = 0;
        // A directory past the declared count reads as address 0 and size 0, the same as an absent
        // one.
        if (index < directoryCount) {
            address = image.U32(directories + index * 8, "the data directories");
            size = image.U32(directories + index * 8 + 4, "the data directories");
        }
    };

    CKeySlotLocation location;
    uint32_t securityOffset = 0;
    uint32_t securitySize = 0;
    directory(kSecurityDirectory, securityOffset, securitySize);
    // Any nonzero certificate table size counts as signed; the table's contents are not examined.
    location.authenticodeSigned = securitySize != 0;

    const uint64_t sectionTable = optional + optionalSize;
    // The section table directly follows the optional header, with 40 bytes per section.
    image.Require(sectionTable, uint64_t(sectionCount) * 40, "the section table");
    std::vector<CSection> sections;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = sectionTable + uint64_t(i) * 40;
        sections.push_back(
            {image.U32(at + 12, "the section table"), image.U32(at + 8, "the section table"),
             image.U32(at + 16, "the section table"), image.U32(at + 20, "the section table")});
    }

    uint32_t resourceAddress = 0;
    uint32_t resourceSize = 0;
    directory(kResourceDirectory, resourceAddress, resourceSize);
    if (resourceAddress == 0 || resourceSize == 0) {
        image.Refuse("holds no resources, so no publisher key slot: is it VarnelUpdate.exe?");
    }
    // The resource directory must map wholly into one section. base is its file offset, and every
    // table and data-entry offset below is relative to it.
    const uint64_t base =
        FileOffsetOf(image, sections, resourceAddress, resourceSize, "the resource directory");

    // Three levels, type, name and language, whatever the tables say: a table that points
    // back at another ends up where data or a table was expected and is refused there.
    const std::optional<uint32_t> type =
        FindEntry(image, base, resourceSize, 0, kRcDataType, "type");
    // A missing RCDATA type gives no slot and takes the same refusal as a missing resource id.
    const std::optional<uint32_t> slot =
        type ? FindEntry(image, base, resourceSize, Subdirectory(image, *type, "type"),
                         IDR_PUBLISHER_KEY, "resource")
             : std::nullopt;
    if (!slot) {
        image.Refuse("holds no publisher key slot (RCDATA " + std::to_string(IDR_PUBLISHER_KEY) +
                     "): is it VarnelUpdate.exe of a version that takes signed packages?");
    }
    const uint32_t languages = Subdirectory(image, *slot, "resource");
    // The language level is read directly. 24 bytes hold one table header and exactly one entry,
    // whatever its language id.
    if (languages > resourceSize || resourceSize - languages < 24) {
        image.Refuse("the resource directory's language table lies outside it");
    }
    const uint64_t languageTable = base + languages;
    const uint32_t languageCount =
        uint32_t(image.U16(languageTable + 12, "the resource directory")) +
        image.U16(languageTable + 14, "the resource directory");
    if (languageCount != 1) {
        image.Refuse("the publisher key slot has " + std::to_string(languageCount) +
                     " language versions instead of one");
    }
    // Reads that single entry's OffsetToData; its language id at offset 16 is not looked at.
    const uint32_t dataEntry = image.U32(languageTable + 16 + 4, "the resource directory");
    if ((dataEntry & kSubdirectoryBit) != 0) {
        image.Refuse("the resource directory's language entry holds a table where data belongs");
    }
    // A data entry is 16 bytes and begins with the data's address and size.
    if (dataEntry > resourceSize || resourceSize - dataEntry < 16) {
        image.Refuse("the publisher key slot's data entry lies outside the resource directory");
    }
    // The data entry holds an RVA, not an offset into the resource directory, so it is mapped
    // through the sections like the directory itself.
    const uint32_t dataAddress = image.U32(base + dataEntry, "the resource directory");
    location.size = image.U32(base + dataEntry + 4, "the resource directory");
    location.offset =
        FileOffsetOf(image, sections, dataAddress, location.size, "the publisher key slot");
    return location;
}

std::optional<CP256PublicKey> ReadUpdaterKey(const std::string& path) {
    CFile file;
    // Others may still read the file, but no other writer may change it while it is read.
    Open(file, path, CFile::modeRead | CFile::shareDenyWrite);
    const std::vector<uint8_t> image = ReadWholeFile(file, path);
    const CKeySlotLocation location = LocatePublisherKeySlot(image, path);
    const CKeySlotContents contents = ParseSlot(image, location, path);
    // An empty slot means the updater carries no key; a filled slot yields its key.
    if (contents.state == KeySlotState::empty) {
        return std::nullopt;
    }
    return contents.key;
}

KeyFill FillUpdaterKey(const std::string& path, const CP256PublicKey& key) {
    // The key is checked before the file is even opened.
    if (!IsValidP256PublicKey(key)) {
        Fail(kExitRefused, "the publisher key is not a point of the P-256 curve");
    }
    // Opened without sharing: nothing else writes the file between the check and the write.
    CFile file;
    Open(file, path, CFile::modeReadWrite);
    const std::vector<uint8_t> image = ReadWholeFile(file, path);
    const CKeySlotLocation location = LocatePublisherKeySlot(image, path);
    const CKeySlotContents contents = ParseSlot(image, location, path);
    // A slot that already holds this key is accepted without a write, so a signed updater with the
    // right key passes. A different key is refused.
    if (contents.state == KeySlotState::filled) {
        if (contents.key == key) {
            return KeyFill::alreadyThere;
        }
        Fail(kExitRefused, path + " already holds another publisher key (id " +
                               KeyIdText(contents.key) + "); build a fresh updater for a new key");
    }
    // Reached only for an empty slot, which the write would change.
    if (location.authenticodeSigned) {
        Fail(kExitRefused, path + " carries an Authenticode signature, which a change would "
                                  "break: fill in the publisher key first, then sign");
    }
    const auto slot = FilledPublisherKeySlot(key);
    // Flush and Close sit inside the try, so their write failures also end as kExitIoError.
    try {
        file.Seek(int64_t(location.offset), CFile::begin);
        file.Write(slot.data(), uint32_t(slot.size()));
        file.Flush();
        file.Close();
    } catch (CFileException& error) {
        Fail(kExitIoError, "cannot write " + std::string(error.GetErrorMessage().GetText()));
    }
    return KeyFill::written;
}
