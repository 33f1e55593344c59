// The process and the profile file on POSIX systems.
#include "platform/NativePlatform.h"

#include "platform/File.h"
#include "platform/ProfileReader.h"
#include "platform/posix/PosixPath.h"
#include "text/Conversion.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

// Follows the Linux /proc/self/exe link to the running program; an empty string comes back when
// the link cannot be read.
std::wstring CNativePlatform::ModuleFileName() {
    char path[PATH_MAX];
    // readlink neither NUL-terminates nor reports truncation, so the length it returns, not a
    // terminator, bounds the name.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return std::wstring();
    }
    return Utf8ToWide(std::string(path, static_cast<size_t>(length)));
}

bool CNativePlatform::ChangeCurrentDirectory(const std::wstring& path) {
    return ::chdir(ToPosixPath(path).c_str()) == 0;
}

// Nothing to set up on POSIX systems; any set of flags reports success.
bool CNativePlatform::InitCommonControls(unsigned) {
    return true;
}

// TMPDIR as POSIX systems name it, else /tmp.
std::wstring CNativePlatform::TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp, and the result always ends in a slash,
    // e.g. /var/tmp becomes /var/tmp/.
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') {
        path += '/';
    }
    return Utf8ToWide(path);
}

std::wstring CNativePlatform::ReadProfileString(const std::wstring& section,
                                                const std::wstring& key,
                                                const std::wstring& defaultValue,
                                                const std::wstring& file) {
    CFile profile;
    if (!profile.Open(CStringUTF8(file.c_str()), CFile::modeRead | CFile::shareDenyNone)) {
        return defaultValue;
    }
    // The whole file is read in one go, and the buffer is cut back to what Read returned, which
    // can be less than the length reported.
    std::string bytes(static_cast<size_t>(profile.GetLength()), '\0');
    bytes.resize(profile.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return FindProfileString(DecodeProfileText(bytes), section, key, defaultValue);
}
