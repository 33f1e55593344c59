// Named mutexes: Win32 mutex objects in the session's namespace.
#include <windows.h>

#include "platform/NativePlatform.h"

namespace {

HANDLE ToHandle(MutexHandle mutex) {
    return reinterpret_cast<HANDLE>(mutex);
}

} // namespace

MutexHandle CNativePlatform::OpenNamedMutex(const std::wstring& name) {
    // Null when no mutex of that name exists or access is refused; FALSE keeps child processes
    // from inheriting the handle.
    return reinterpret_cast<MutexHandle>(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
}

MutexHandle CNativePlatform::CreateNamedMutex(const std::wstring& name) {
    // Creating does not take ownership, and a mutex of that name that already exists is opened
    // instead, so TryOwnNamedMutex decides ownership.
    return reinterpret_cast<MutexHandle>(::CreateMutexW(nullptr, FALSE, name.c_str()));
}

MutexWait CNativePlatform::TryOwnNamedMutex(MutexHandle mutex) {
    // A zero timeout only polls; abandoned still grants ownership.
    switch (::WaitForSingleObject(ToHandle(mutex), 0)) {
    case WAIT_OBJECT_0:
        return MutexWait::owned;
    case WAIT_ABANDONED:
        return MutexWait::abandoned;
    case WAIT_TIMEOUT:
        return MutexWait::timeout;
    default:
        return MutexWait::failed;
    }
}

void CNativePlatform::ReleaseNamedMutex(MutexHandle mutex) {
    ::ReleaseMutex(ToHandle(mutex));
}

void CNativePlatform::CloseNamedMutex(MutexHandle mutex) {
    ::CloseHandle(ToHandle(mutex));
}
