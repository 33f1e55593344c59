#include "json/WholeFile.h"

#include "platform/FileSystem.h"

#include <cstdint>
#include <limits>
#include <string>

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

// Names tried for the temporary: "<file>.saving", then "<file>.saving1" and so on.
constexpr int kTemporaryNames = 8;

// Creates the temporary under the first of its names that is free. A name that is taken
// (a temporary left by a save that was cut short, or a link planted to send our bytes
// elsewhere) is neither opened nor removed: it is not known to be ours. When the name was
// free and the file still could not be made, the folder itself refuses, and every other
// name would fail alike.
bool CreateTemporary(CFile& file, const CStringUTF8& path, CStringUTF8& temporaryPath) {
    for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
        temporaryPath = path + ".saving";
        if (attempt > 0) {
            temporaryPath += std::to_string(attempt).c_str();
        }
        if (file.Open(temporaryPath, CFile::modeCreateNew | CFile::modeWrite | CFile::typeBinary)) {
            return true;
        }
        if (NativeFileSystem().Inspect(temporaryPath) == FileKind::missing) {
            return false;
        }
    }
    return false;
}

} // namespace

bool WriteFileAtomically(CFile& file, CStringUTF8 path, const std::function<void(CFile&)>& write) {
    // Outside the try: until the temporary exists, the name at hand may be someone else's,
    // and nothing may remove it.
    CStringUTF8 temporaryPath;
    if (!CreateTemporary(file, path, temporaryPath)) {
        return false;
    }
    try {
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
