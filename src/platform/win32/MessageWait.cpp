// The dialog's thread waiting for the worker: asleep until a message comes in or the
// worker's thread handle is signalled, so waiting costs no processor time.
#include <windows.h>

#include "platform/NativePlatform.h"

void CNativePlatform::WaitForMessageOrThreadEnd(ThreadHandle thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    // MWMO_INPUTAVAILABLE: a message that an earlier PeekMessage saw but left in the queue
    // also ends the wait, not only one that arrives from now on.
    ::MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}
