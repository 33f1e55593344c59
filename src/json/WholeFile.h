// A JSON file is read and written whole. These take the CFile to use, so that a test can
// hand in one that fails where a disk would.
#pragma once

#include "platform/File.h"
#include "text/StringUTF8.h"

#include <cstddef>
#include <functional>
#include <vector>

// The file's bytes followed by one zero byte. False, with `bytes` untouched, when the file
// cannot be opened or read (or is 4 GiB or larger, which no JSON file of ours is).
bool ReadWholeFile(CFile& file, CStringUTF8 path, std::vector<char>& bytes);

// Replaces the file at `path` by what `write` writes, in one step: it goes to a temporary
// file in the same folder, which is flushed to disk and then takes the file's place. The
// temporary is always a file this call creates (never one that existed, nor the target of
// a link); a name already taken is passed over for the next. False when any step fails (a
// CFileException from `write` included); the file at `path` is then byte for byte as it
// was and no temporary is left. Any other exception from `write` passes through, also
// leaving no temporary.
bool WriteFileAtomically(CFile& file, CStringUTF8 path, const std::function<void(CFile&)>& write);
