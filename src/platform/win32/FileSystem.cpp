// The transaction's file operations on Windows.
#include "platform/FileSystem.h"

#include "platform/win32/Win32Path.h"

#include <windows.h>

#include <restartmanager.h>

#include <algorithm>

namespace {

// "\\.\C:" for a folder on C:; empty when the folder's volume has no drive letter form.
std::wstring VolumeDeviceOf(const CStringUTF8& folder) {
    const std::wstring path = Win32Path(folder);
    // The volume's path is never longer than the folder's, its final separator aside.
    std::wstring device(std::max<size_t>(path.size() + 2, MAX_PATH + 1), L'\0');
    if (!GetVolumePathNameW(path.c_str(), device.data(), DWORD(device.size()))) {
        return {};
    }
    device.resize(wcslen(device.c_str()));
    // A long folder's volume comes back in the same extended-length form.
    if (device.rfind(L"\\\\?\\", 0) == 0) {
        device.erase(0, 4);
    }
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
    return MoveFileExW(Win32Path(from).c_str(), Win32Path(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool CFileSystem::RemoveFile(const CStringUTF8& path) {
    return DeleteFileW(Win32Path(path).c_str()) != 0;
}

bool CFileSystem::CreateFolder(const CStringUTF8& path) {
    return CreateDirectoryW(Win32Path(path).c_str(), nullptr) != 0;
}

bool CFileSystem::RemoveFolder(const CStringUTF8& path) {
    return RemoveDirectoryW(Win32Path(path).c_str()) != 0;
}

std::vector<CStringUTF8> CFileSystem::ListFolder(const CStringUTF8& path) {
    std::vector<CStringUTF8> names;
    WIN32_FIND_DATAW found;
    CStringUTF8 folder(path);
    const std::wstring pattern = Win32Path(std::wstring(folder.GetWideText()) + L"\\*");
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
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
    const DWORD attributes = GetFileAttributesW(Win32Path(path).c_str());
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
    if (!GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<uint64_t> CFileSystem::FreeBytes(const CStringUTF8& folder) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(Win32Path(folder).c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

// The access the commit needs: moving the file away, as MoveFileExW opens it. Only a
// program that opened the file without sharing deletion keeps that from happening; one
// that shares it (a scanner, say) does not.
bool CFileSystem::IsHeldByOther(const CStringUTF8& path) {
    HANDLE file = CreateFileW(Win32Path(path).c_str(), DELETE,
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
    std::wstring file = Win32Path(path);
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
