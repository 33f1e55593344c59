// Writes update.dat as a plan describes it: the size word, the header block, then each
// entry's data in header order, streamed from its source file.
#pragma once

#include "PackagePlan.h"
#include "Progress.h"
#include "Streaming.h"

#include <string>

// What each record's extra word holds: 0, or the CRC-32C of the entry's data.
enum class EntryChecksum { none, crc32c };

// `archive` is a new, empty file open for writing; it is closed at the end. A source file
// whose length changed since it was planned fails the write (CToolError), as do read and
// write errors.
void WriteArchive(const CPackagePlan& plan, CFile& archive, CStreamer& streamer,
                  CProgress& progress, EntryChecksum checksum);
