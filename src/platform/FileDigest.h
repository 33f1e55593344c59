// The SHA-256 of a file's contents, read in large chunks.
#pragma once

#include "platform/Crypto.h"
#include "platform/File.h"

// The digest of everything from the file's position to its end. Opening the file, and
// what a failure to open means, stay with the caller; a failed read throws CFileException.
CSha256Digest Sha256OfRest(CFile& file);
