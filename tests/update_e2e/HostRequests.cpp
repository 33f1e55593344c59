#include "HostRequests.h"

#include "../support/TestFiles.h"
#include "UpdateScene.h"
#include "WindowProbe.h"

namespace {
constexpr DWORD kHostTimeoutMs = 30000;

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

bool CHostRequests::Ask(const std::string& request, DWORD timeoutMs, std::string* answer) const {
    if (!Available()) {
        return false;
    }
    const std::wstring done = m_file + L".done";
    WriteBytes(m_file + L".part", request);
    ::MoveFileExW((m_file + L".part").c_str(), m_file.c_str(), MOVEFILE_REPLACE_EXISTING);
    const bool answered = PollUntil([&] { return Exists(done); }, timeoutMs);
    if (answer) {
        *answer = answered ? ReadFileBytes(done) : std::string();
    }
    // The request goes first, so the script never sees it again without its answer.
    ::DeleteFileW(m_file.c_str());
    ::DeleteFileW(done.c_str());
    return answered;
}

std::string UnixPathOf(const std::wstring& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    // wine_get_unix_file_name is looked up at run time, so off Wine the lookup yields null and the
    // path is empty.
    const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) {
        return std::string();
    }
    char* unixPath = convert(path.c_str());
    if (!unixPath) {
        return std::string();
    }
    std::string result(unixPath);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

CReadOnlyFile::CReadOnlyFile(const CHostRequests& host, std::wstring path)
    : m_host(host), m_path(std::move(path)), m_unixPath(UnixPathOf(m_path)) {
    ::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_READONLY);
    if (!m_unixPath.empty()) {
        m_host.Ask("immutable " + m_unixPath, kHostTimeoutMs);
    }
}

CReadOnlyFile::~CReadOnlyFile() {
    if (!m_unixPath.empty()) {
        m_host.Ask("mutable " + m_unixPath, kHostTimeoutMs);
    }
    ::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Any failure to open for writing counts as held, a missing file included.
bool CReadOnlyFile::Holds() const {
    HANDLE file = ::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return true;
    }
    ::CloseHandle(file);
    return false;
}
