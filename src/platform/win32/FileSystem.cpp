// The transaction's file operations on Windows.
#include "platform/FileSystem.h"

#include <windows.h>

#include <restartmanager.h>

namespace {

std::wstring Wide(const CStringUTF8& path) {
    CStringUTF8 copy(path);
    return copy.GetWideText();
}

// "\\.\C:" for a folder on C:; empty when the folder's volume has no drive letter form.
std::wstring VolumeDeviceOf(const CStringUTF8& folder) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(Wide(folder).c_str(), root, MAX_PATH)) {
        return {};
    }
    std::wstring device = root;
    if (device.size() < 2 || device[1] != L':') {
        return {};
    }
    return L"\\\\.\\" + device.substr(0, 2);
}

// Flushing a volume takes a handle to it with write access, which only administrators get.
HANDLE OpenVolume(const CStringUTF8& folder) {
    const std::wstring device = VolumeDeviceOf(folder);
    if (device.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

// Asked by flushing once: some volumes open but refuse the flush (Wine's drive C: says
// ERROR_INVALID_FUNCTION), and what is dirty now would go with the first flush anyway.
bool CFileSystem::CanFlushVolume(const CStringUTF8& folder) {
    return FlushVolume(folder);
}

bool CFileSystem::FlushVolume(const CStringUTF8& folder) {
    HANDLE volume = OpenVolume(folder);
    if (volume == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = FlushFileBuffers(volume) != 0;
    CloseHandle(volume);
    return flushed;
}

// Every move is written through (MoveNoReplace), so a folder holds nothing more to flush.
bool CFileSystem::FlushFolder(const CStringUTF8&) {
    return true;
}

bool CFileSystem::MoveNoReplace(const CStringUTF8& from, const CStringUTF8& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool CFileSystem::RemoveFile(const CStringUTF8& path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

bool CFileSystem::CreateFolder(const CStringUTF8& path) {
    return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

bool CFileSystem::RemoveFolder(const CStringUTF8& path) {
    return RemoveDirectoryW(Wide(path).c_str()) != 0;
}

std::vector<CStringUTF8> CFileSystem::ListFolder(const CStringUTF8& path) {
    std::vector<CStringUTF8> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Wide(path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.emplace_back(name.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

FileKind CFileSystem::Inspect(const CStringUTF8& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::missing
                                                                              : FileKind::other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return FileKind::redirect;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        return FileKind::other;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) ? FileKind::readOnly : FileKind::regular;
}

uint64_t CFileSystem::FileSize(const CStringUTF8& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<uint64_t> CFileSystem::FreeBytes(const CStringUTF8& folder) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

// The access the commit needs: moving the file away, as MoveFileExW opens it. Only a
// program that opened the file without sharing deletion keeps that from happening; one
// that shares it (a scanner, say) does not.
bool CFileSystem::IsHeldByOther(const CStringUTF8& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(file);
    return false;
}

std::vector<std::wstring> CFileSystem::HoldersOf(const CStringUTF8& path) {
    std::vector<std::wstring> names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) {
        return names;
    }
    std::wstring file = Wide(path);
    LPCWSTR files[] = {file.c_str()};
    if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        DWORD result = RmGetList(session, &needed, &count, nullptr, &reasons);
        if (result == ERROR_MORE_DATA && needed > 0) {
            std::vector<RM_PROCESS_INFO> processes(needed);
            count = needed;
            result = RmGetList(session, &needed, &count, processes.data(), &reasons);
            if (result == ERROR_SUCCESS) {
                for (UINT i = 0; i < count; ++i) {
                    names.emplace_back(processes[i].strAppName);
                }
            }
        }
    }
    RmEndSession(session);
    return names;
}

void CFileSystem::Pause(unsigned milliseconds) {
    Sleep(milliseconds);
}
