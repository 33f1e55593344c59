// The anchor for the updater's speed under Wine: one file copied with nothing but
// CreateFileW, ReadFile and WriteFile, in 2 MiB chunks as the updater copies, then put on
// the disk with FlushFileBuffers before it is closed (the updater's run flushes what it
// wrote before it counts as done).
//
// Usage: varnel_plain_copy <source> <destination>; prints "seconds <t>" for the copy and
// its flush.
#include "WineBench.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::printf("usage: varnel_plain_copy <source> <destination>\n");
        return 2;
    }
    const double start = Seconds();
    HANDLE source = ::CreateFileW(WindowsPath(argv[1]).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE target = ::CreateFileW(WindowsPath(argv[2]).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE || target == INVALID_HANDLE_VALUE) {
        std::printf("cannot open the files\n");
        return 1;
    }
    std::vector<char> buffer(2 * 1024 * 1024);
    for (;;) {
        DWORD read = 0, written = 0;
        if (!::ReadFile(source, buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
            std::printf("read failed\n");
            return 1;
        }
        if (read == 0) {
            break;
        }
        if (!::WriteFile(target, buffer.data(), read, &written, nullptr) || written != read) {
            std::printf("write failed\n");
            return 1;
        }
    }
    if (!::FlushFileBuffers(target)) {
        std::printf("flush failed\n");
        return 1;
    }
    ::CloseHandle(target);
    ::CloseHandle(source);
    std::printf("seconds %.6f\n", Seconds() - start);
    return 0;
}
