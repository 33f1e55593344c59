#include "json/WholeFile.h"

#include <cstdint>
#include <limits>

bool ReadWholeFile(CFile& file, CStringUTF8 path, std::vector<char>& bytes) {
    try {
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
            return false;
        }
        const uint64_t length = file.GetLength();
        if (length >= std::numeric_limits<uint32_t>::max()) {
            return false;
        }
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        file.Read(buffer.data(), static_cast<uint32_t>(length));
        file.Close();
        bytes.swap(buffer);
        return true;
    } catch (const CFileException&) {
        // Once open, CFile reports a failure by throwing; a file that cannot be read is
        // as unusable to the caller as one that cannot be opened.
        return false;
    }
}

namespace {

// Windows cannot remove a file that is still open.
void CloseAndRemove(CFile& file, CStringUTF8 path) {
    try {
        file.Close();
    } catch (const CFileException&) {
        // The temporary goes all the same, as far as the system lets it.
    }
    RemoveFile(path);
}

} // namespace

bool WriteFileAtomically(CFile& file, CStringUTF8 path, const std::function<void(CFile&)>& write) {
    CStringUTF8 temporaryPath = path + ".saving";
    try {
        if (!file.Open(temporaryPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
            return false;
        }
        write(file);
        file.Flush();
        file.Close();
    } catch (const CFileException&) {
        CloseAndRemove(file, temporaryPath);
        return false;
    } catch (...) {
        CloseAndRemove(file, temporaryPath);
        throw;
    }
    if (!ReplaceFileAtomically(temporaryPath, path)) {
        RemoveFile(temporaryPath);
        return false;
    }
    return true;
}
