// Requests from the driver, a Windows program under Wine, to the Linux script that runs
// it (run-update-e2e.sh), for what cannot be done from inside Wine: a screenshot of the
// X display, a file that even root cannot write (Wine lets root write files that only
// carry the read-only attribute), and the wineserver's processor time.
//
// One request at a time: the driver writes the request file and polls for <file>.done,
// which the script creates once it has acted.
#pragma once

#include <windows.h>

#include <string>

class CHostRequests {
public:
    // `requestFile` "-": there is no script; every request is refused.
    explicit CHostRequests(std::wstring requestFile) : m_file(std::move(requestFile)) {}

    bool Available() const { return m_file != L"-"; }
    // "screenshot WxH+X+Y", "immutable <unix path>", "mutable <unix path>" or
    // "wineserver-cpu" (answered "<ticks> <ticks per second>": the processor time the
    // prefix's wineserver has used). True when the script answered within the time;
    // `answer`, when given, receives what it wrote.
    bool Ask(const std::string& request, DWORD timeoutMs, std::string* answer = nullptr) const;

private:
    std::wstring m_file;
};

// The Unix path of a file under Wine (wine_get_unix_file_name); empty elsewhere.
std::string UnixPathOf(const std::wstring& path);

// A file of the game's folder that the updater cannot open for writing: the read-only
// attribute, and under Wine the file made immutable by the script as well.
class CReadOnlyFile {
public:
    CReadOnlyFile(const CHostRequests& host, std::wstring path);
    ~CReadOnlyFile();
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // Whether the file really cannot be opened for writing.
    bool Holds() const;

private:
    const CHostRequests& m_host;
    std::wstring m_path;
    std::string m_unixPath;
};
