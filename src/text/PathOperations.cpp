// Path helpers on Windows-syntax paths held as UTF-8. The split runs on the UTF-16 form,
// as the runtime's _wsplitpath_s would, with the component buffers the callers have
// always used: MAX_PATH units for the folder helpers, one less for GetFileName.
#include "text/StringUTF8.h"

#include <stdexcept>

#include "text/PathSplit.h"

namespace {

constexpr size_t kFolderComponent = 260 + 1;
constexpr size_t kFileNameComponent = 259 + 1;

CSplitPath Split(CStringUTF8& path, const CSplitPathLimits& limits) {
    CSplitPath parts;
    if (!SplitPath(path.GetWideText(), limits, parts)) {
        throw std::length_error("path component too long");
    }
    return parts;
}

} // namespace

CStringUTF8 AddTrailingBackslash(CStringUTF8& path) {
    const CSplitPath parts =
        Split(path, {kFolderComponent, kFolderComponent, kFolderComponent, kFolderComponent});
    // A last component with a name is a folder name still missing its separator; a bare
    // drive needs one to name the drive's root.
    if (!parts.fileName.empty() || !parts.extension.empty() ||
        (parts.directory.empty() && !parts.drive.empty())) {
        path.AppendChar('\\');
    }
    return path;
}

CStringUTF8 RemoveTrailingBackslash(CStringUTF8& path) {
    const CSplitPath parts =
        Split(path, {kFolderComponent, kFolderComponent, kFolderComponent, kFolderComponent});
    if (!parts.directory.empty() && parts.fileName.empty() && parts.extension.empty()) {
        path.Erase(path.GetByteLength() - 1, 1);
    }
    return path;
}

CStringUTF8 CStringUTF8::GetFileName() {
    const CSplitPath extension = Split(*this, {0, 0, 0, kFileNameComponent});
    const CSplitPath name = Split(*this, {0, 0, kFileNameComponent, 0});
    CStringUTF8 result(name.fileName.c_str());
    result += CStringUTF8(extension.extension.c_str()).GetText();
    return result;
}
