// Replacing and removing files on Windows.
#include "platform/File.h"

#include <windows.h>

bool ReplaceFileAtomically(CStringUTF8 source, CStringUTF8 target) {
    // Write-through: the call returns only when the move is on disk.
    return MoveFileExW(source.GetWideText(), target.GetWideText(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(CStringUTF8 path) {
    return DeleteFileW(path.GetWideText()) != 0;
}
