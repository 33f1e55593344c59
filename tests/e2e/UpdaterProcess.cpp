/*
 * Starts and ends the processes the end-to-end driver needs. CUpdaterProcess launches one
 * executable with its own folder as current directory and owns the process and thread handles
 * until it is destroyed. Its destructor kills the process first if it is still running. RunToEnd
 * runs a whole command line, such as reg.exe, without a console window and waits up to a timeout.
 * It gives back the exit code, or -1 when the process could not start or had to be killed.
 */
#include "UpdaterProcess.h"

#include <vector>

CUpdaterProcess::CUpdaterProcess(const std::wstring& exe) {
    // The folder is everything before the last backslash, so `exe` is expected to be a Windows
    // path like C:\work\pkg\VarnelUpdate.exe, giving C:\work\pkg.
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &m_info)) {
        // A failed start leaves m_info zeroed: Started() is then false and the destructor closes
        // nothing.
        m_info = {};
    }
}

CUpdaterProcess::~CUpdaterProcess() {
    if (!Started()) {
        return;
    }
    if (!HasEnded()) {
        ::TerminateProcess(m_info.hProcess, 1);
        ::WaitForSingleObject(m_info.hProcess, 10000);
    }
    ::CloseHandle(m_info.hThread);
    ::CloseHandle(m_info.hProcess);
}

bool CUpdaterProcess::HasEnded() const {
    return ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0;
}

bool CUpdaterProcess::WaitForEnd(DWORD timeoutMs) const {
    return ::WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool CUpdaterProcess::Terminate() {
    ::TerminateProcess(m_info.hProcess, 1);
    return WaitForEnd(10000);
}

int RunToEnd(const std::wstring& commandLine, DWORD timeoutMs) {
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &info)) {
        return -1;
    }
    // Stays -1 on timeout, because the process is killed and its exit code is never read, so
    // callers such as Register see a non-zero result.
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(info.hProcess, &code);
    } else {
        ::TerminateProcess(info.hProcess, 1);
        ::WaitForSingleObject(info.hProcess, 10000);
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return static_cast<int>(code);
}
