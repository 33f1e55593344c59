// Replacing and removing files on Windows.
#include "platform/File.h"

#include "platform/win32/Win32Path.h"

#include <windows.h>

bool ReplaceFileAtomically(CStringUTF8 source, CStringUTF8 target) {
    // Write-through: the call returns only when the move is on disk.
    return MoveFileExW(Win32Path(source).c_str(), Win32Path(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(CStringUTF8 path) {
    return DeleteFileW(Win32Path(path).c_str()) != 0;
}
