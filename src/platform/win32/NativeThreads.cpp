// Threads on Windows: the C runtime's threads, so the runtime is set up for them.
#include <windows.h>

#include <process.h>

#include "platform/NativePlatform.h"

namespace {

// The runtime calls its start routine with __stdcall, which on x86 is not how the
// platform's callers declare theirs: the real routine rides along with its argument.
struct ThreadStart {
    unsigned (*proc)(void*);
    void* arg;
};

unsigned __stdcall RunThreadStart(void* context) {
    const ThreadStart start = *static_cast<ThreadStart*>(context);
    delete static_cast<ThreadStart*>(context);
    return start.proc(start.arg);
}

} // namespace

ThreadHandle CNativePlatform::BeginThread(unsigned (*proc)(void*), void* arg, unsigned* threadId) {
    auto* start = new ThreadStart{proc, arg};
    const uintptr_t handle = ::_beginthreadex(nullptr, 0, RunThreadStart, start, 0, threadId);
    if (handle == 0) {
        delete start;
        return nullptr;
    }
    return reinterpret_cast<ThreadHandle>(handle);
}

bool CNativePlatform::IsThreadEnded(ThreadHandle thread) {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(thread), 0) == WAIT_OBJECT_0;
}

void CNativePlatform::CloseThread(ThreadHandle thread) {
    ::CloseHandle(reinterpret_cast<HANDLE>(thread));
}
