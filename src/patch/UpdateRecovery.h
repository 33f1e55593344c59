// The start after an update that ended before its commit was complete (a crash, a forced
// end, a power cut): finishes the commit when its journal reached the commit point, else
// undoes it and removes the staged files, so the game is all as before or all as after.
#pragma once

#include "platform/FileSystem.h"
#include "text/StringUTF8.h"

enum class RecoveryOutcome { nothing, undone, finished };

// `installFolder` ends with its separator. Throws CMultiString (the read- or write-failure
// message naming the file) when the journal cannot be read or a file cannot be put back;
// the journal then stays for the next start.
RecoveryOutcome RecoverUpdate(const CStringUTF8& installFolder, CFileSystem& files);
