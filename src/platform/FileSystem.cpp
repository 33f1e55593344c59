// The parts of the native file operations that are the same on every system.
#include "platform/FileSystem.h"

bool CFileSystem::CreateNewFile(CFile& file, const CStringUTF8& path, CFileException* error) {
    // modeCreateNew makes Open fail when a file, folder or link already holds the name.
    return file.Open(path, CFile::modeCreateNew | CFile::modeWrite | CFile::typeBinary, error);
}

bool CFileSystem::OpenForAppending(CFile& file, const CStringUTF8& path) {
    // modeCreate with modeNoTruncate creates a missing file and keeps an existing one's contents;
    // the Seek to the end then puts new writes after them.
    if (!file.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate |
                             CFile::typeBinary)) {
        return false;
    }
    try {
        file.Seek(0, CFile::end);
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

void CFileSystem::FlushFile(CFile& file) {
    file.Flush();
}

void CFileSystem::CloseFile(CFile& file) {
    file.Close();
}

CFileSystem& NativeFileSystem() {
    // One function-local static, built on the first call, is shared by every caller.
    static CFileSystem native;
    return native;
}
