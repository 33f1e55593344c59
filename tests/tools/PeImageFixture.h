// PE32 and PE32+ images with the updater's publisher-key slot, built here byte by byte
// (the layout of the PE/COFF format, independent of the code under test).
#pragma once

#include "patch/PublisherKeySlot.h"

#include <cstdint>
#include <string>

inline void Put16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

inline void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = char(value >> (8 * i) & 0xFF);
    }
}

// An image with a .text and a .rsrc section. The resource tree holds an RT_ICON type with
// no entries and the RCDATA type with a named entry and id 200, one language, 76 bytes:
//
//   .rsrc+0x00 root table: id 3 -> 0x20, id 10 -> 0x30
//   .rsrc+0x20 RT_ICON's table, empty
//   .rsrc+0x30 RCDATA's table: "KEY" -> 0x50, id 200 -> 0x50
//   .rsrc+0x50 language table: 0 -> data entry 0x68
//   .rsrc+0x68 data entry: RVA of .rsrc+0x80, 76 bytes
//   .rsrc+0x78 the name "KEY"
//   .rsrc+0x80 the slot
struct CPeImage {
    std::string bytes;
    size_t optionalHeader = 0;
    size_t directoryCount = 0; // NumberOfRvaAndSizes
    size_t resourceDirectory = 0;
    size_t securityDirectory = 0;
    size_t rsrcHeader = 0; // .rsrc's section header
    size_t rsrc = 0x400;   // .rsrc's data in the file
    uint32_t rsrcAddress = 0x2000;
    size_t slot = 0x480;
};

constexpr size_t kPe = 0x40;
constexpr uint32_t kTable = 0x80000000u;

inline CPeImage BuildPe(bool plus) {
    CPeImage image;
    std::string& b = image.bytes;
    b.assign(0x600, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPe);
    b.replace(kPe, 4, std::string("PE\0\0", 4));
    const uint16_t optionalSize = plus ? 240 : 224;
    Put16(b, kPe + 4, plus ? 0x8664 : 0x14C);
    Put16(b, kPe + 6, 2);
    Put16(b, kPe + 20, optionalSize);
    Put16(b, kPe + 22, 0x0102);
    image.optionalHeader = kPe + 24;
    Put16(b, image.optionalHeader, plus ? 0x20B : 0x10B);
    image.directoryCount = image.optionalHeader + (plus ? 108 : 92);
    Put32(b, image.directoryCount, 16);
    const size_t directories = image.optionalHeader + (plus ? 112 : 96);
    image.resourceDirectory = directories + 2 * 8;
    image.securityDirectory = directories + 4 * 8;
    Put32(b, image.resourceDirectory, image.rsrcAddress);
    Put32(b, image.resourceDirectory + 4, 0xCC);

    const size_t sections = image.optionalHeader + optionalSize;
    b.replace(sections, 5, ".text");
    Put32(b, sections + 8, 0x10);
    Put32(b, sections + 12, 0x1000);
    Put32(b, sections + 16, 0x200);
    Put32(b, sections + 20, 0x200);
    image.rsrcHeader = sections + 40;
    b.replace(image.rsrcHeader, 5, ".rsrc");
    Put32(b, image.rsrcHeader + 8, 0xCC);
    Put32(b, image.rsrcHeader + 12, image.rsrcAddress);
    Put32(b, image.rsrcHeader + 16, 0x200);
    Put32(b, image.rsrcHeader + 20, uint32_t(image.rsrc));

    const size_t r = image.rsrc;
    Put16(b, r + 14, 2);
    Put32(b, r + 16, 3);
    Put32(b, r + 20, kTable | 0x20);
    Put32(b, r + 24, 10);
    Put32(b, r + 28, kTable | 0x30);
    Put16(b, r + 0x30 + 12, 1);
    Put16(b, r + 0x30 + 14, 1);
    Put32(b, r + 0x30 + 16, 0x80000000u | 0x78);
    Put32(b, r + 0x30 + 20, kTable | 0x50);
    Put32(b, r + 0x30 + 24, 200);
    Put32(b, r + 0x30 + 28, kTable | 0x50);
    Put16(b, r + 0x50 + 14, 1);
    Put32(b, r + 0x50 + 16, 0);
    Put32(b, r + 0x50 + 20, 0x68);
    Put32(b, r + 0x68, image.rsrcAddress + 0x80);
    Put32(b, r + 0x68 + 4, 76);
    b.replace(r + 0x78, 8, std::string("\x03\x00K\x00E\x00Y\x00", 8));
    const auto slot = EmptyPublisherKeySlot();
    b.replace(image.slot, slot.size(), std::string(slot.begin(), slot.end()));
    return image;
}

// An Authenticode signature's place at the end of the file (the data itself is not read).
inline void AddSignature(CPeImage& image) {
    Put32(image.bytes, image.securityDirectory, uint32_t(image.bytes.size()));
    Put32(image.bytes, image.securityDirectory + 4, 8);
    image.bytes += std::string("\x08\x00\x00\x00\x00\x02\x02\x00", 8);
}
