// Replacing and removing files on POSIX systems. Windows paths arrive here: a backslash is
// the folder separator.
#include "platform/File.h"

#include "platform/posix/PosixPath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool ReplaceFileAtomically(CStringUTF8 source, CStringUTF8 target) {
    const std::string from = ToPosixPath(source.GetText());
    const std::string to = ToPosixPath(target.GetText());
    // The data must be on disk before the name points at it, or a crash could leave the
    // new name on an empty file.
    if (!SyncPath(from, O_RDONLY)) {
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // The rename itself lasts only once the folder is synced. Should that fail, the
    // replacement has still happened and cannot be taken back: readers see the whole new
    // file, and a crash could at worst bring back the whole old one.
    SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY);
    return true;
}

bool RemoveFile(CStringUTF8 path) {
    return ::unlink(ToPosixPath(path.GetText()).c_str()) == 0;
}
