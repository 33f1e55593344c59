// Entries of a package that declares CRCs, checked against them.
#pragma once

#include "Checksums.h"
#include "patch/ArchiveFile.h"

#include <string>
#include <vector>

// One line per entry whose data does not give the CRC-32C its record holds, in header
// order: "data\a.bin: damaged (crc32c <of the data>, stored <in the record>)". Entries
// whose data runs past the end of the file are FindEntryProblems' to report.
std::vector<std::string> FindDamagedEntries(CArchiveFile& archive, CChecksummer& checksummer);
