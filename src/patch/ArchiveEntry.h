// One entry of update.dat's index, created by CArchiveFile::OpenArchive and owned by the
// CArchiveFile that created it.
#pragma once

#include "text/StringUTF8.h"

#include <cstdint>
#include <string>

class CArchiveEntry {
public:
    uint8_t nameLength = 0;
    // The unscrambled name bytes in the ANSI code page, folders included. std::string
    // keeps the zero byte behind them that readers of the name as a C string rely on.
    std::string rawName;
    uint32_t extra = 0;
    uint32_t size = 0;
    // Absolute position of the first data byte in update.dat.
    uint32_t offset = 0;
    // The name the updater writes the entry under (UTF-8, file-name part only); the key of
    // CArchiveFile::m_entryMap.
    CStringUTF8 fileName;
    // False when the package declares the names' code page and this name is not text in
    // it; fileName then holds replacement characters.
    bool nameExact = true;
};
