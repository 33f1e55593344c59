// One run of the updater under test: started in its package folder, ended by the end of
// this object at the latest.
#pragma once

#include <windows.h>

#include <string>

class CUpdaterProcess {
public:
    // Starts `exe` with `exe`'s folder as current directory; Started() tells whether it did.
    explicit CUpdaterProcess(const std::wstring& exe);
    ~CUpdaterProcess(); // terminates the process if it still runs
    CUpdaterProcess(const CUpdaterProcess&) = delete;
    CUpdaterProcess& operator=(const CUpdaterProcess&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    bool HasEnded() const;
    // Polls until the process has ended, at most `timeoutMs`.
    bool WaitForEnd(DWORD timeoutMs) const;
    // Ends the process at once, as a crash or the task manager would, and waits until it
    // is gone. True when it is.
    bool Terminate();

private:
    PROCESS_INFORMATION m_info = {};
};

// Runs a command line to its end (at most `timeoutMs`) and returns its exit code, or -1.
int RunToEnd(const std::wstring& commandLine, DWORD timeoutMs);
