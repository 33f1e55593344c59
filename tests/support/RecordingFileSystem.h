// The system's file operations with a record of every one that changes or flushes
// something, and hooks to make one fail, to stop the process at one, or to report a
// full disk, a held file or a missing volume flush.
#pragma once

#include "platform/FileSystem.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CRecordingFileSystem : public CFileSystem {
public:
    // One line per operation: "create P", "append P", "flush P", "close P", "volume", "folder P",
    // "move A B", "remove P", "mkdir P", "rmdir P"; paths with forward slashes.
    std::vector<std::string> log;
    // Asked before each operation with its line; true makes it fail as the system would.
    std::function<bool(const std::string& line)> failWhen;
    // The operation with this number (counted from 1) kills the process before it happens.
    int killAt = 0;
    // A staged file whose name ends so is created on a full disk (its writes fail).
    std::string diskFullFor;
    std::optional<uint64_t> freeBytes;
    // Files (by the end of their path) another program holds, and who holds them.
    std::set<std::string> held;
    std::vector<std::wstring> holders;
    unsigned pausedMilliseconds = 0;
    bool volumeFlush = true;
    // Flushes are recorded, and done only when asked for: a flush waits for everything
    // the machine has written, which makes a test's time depend on its neighbours.
    bool realFlushes = false;

    static std::string Slashed(const CStringUTF8& path) {
        std::string text = CStringUTF8(path).ToStdString();
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }

    bool CreateNewFile(CFile& file, const CStringUTF8& path, CFileException* error) override {
        if (!Allow("create " + Slashed(path))) {
            return false;
        }
        if (!diskFullFor.empty() && Slashed(path).ends_with(diskFullFor)) {
            return file.Open("/dev/full", CFile::modeWrite, error);
        }
        return CFileSystem::CreateNewFile(file, path, error);
    }
    bool OpenForAppending(CFile& file, const CStringUTF8& path) override {
        return Allow("append " + Slashed(path)) && CFileSystem::OpenForAppending(file, path);
    }
    void FlushFile(CFile& file) override {
        if (!Allow("flush " + Slashed(file.GetFilePath()))) {
            throw CFileException(CFileException::diskFull, 28, file.GetFilePath());
        }
        if (realFlushes) {
            CFileSystem::FlushFile(file);
        }
    }
    void CloseFile(CFile& file) override {
        if (!Allow("close " + Slashed(file.GetFilePath()))) {
            throw CFileException(CFileException::diskFull, 28, file.GetFilePath());
        }
        CFileSystem::CloseFile(file);
    }
    bool CanFlushVolume(const CStringUTF8& folder) override {
        return volumeFlush && CFileSystem::CanFlushVolume(folder);
    }
    bool FlushVolume(const CStringUTF8& folder) override {
        return Allow("volume") && (!realFlushes || CFileSystem::FlushVolume(folder));
    }
    bool FlushFolder(const CStringUTF8& folder) override {
        return Allow("folder " + Slashed(folder)) &&
               (!realFlushes || CFileSystem::FlushFolder(folder));
    }
    bool MoveNoReplace(const CStringUTF8& from, const CStringUTF8& to) override {
        return Allow("move " + Slashed(from) + " " + Slashed(to)) &&
               CFileSystem::MoveNoReplace(from, to);
    }
    bool RemoveFile(const CStringUTF8& path) override {
        return Allow("remove " + Slashed(path)) && CFileSystem::RemoveFile(path);
    }
    bool CreateFolder(const CStringUTF8& path) override {
        return Allow("mkdir " + Slashed(path)) && CFileSystem::CreateFolder(path);
    }
    bool RemoveFolder(const CStringUTF8& path) override {
        return Allow("rmdir " + Slashed(path)) && CFileSystem::RemoveFolder(path);
    }
    std::optional<uint64_t> FreeBytes(const CStringUTF8& folder) override {
        return freeBytes ? freeBytes : CFileSystem::FreeBytes(folder);
    }
    bool IsHeldByOther(const CStringUTF8& path) override {
        const std::string text = Slashed(path);
        return std::any_of(held.begin(), held.end(),
                           [&](const std::string& end) { return text.ends_with(end); });
    }
    std::vector<std::wstring> HoldersOf(const CStringUTF8&) override { return holders; }
    void Pause(unsigned milliseconds) override { pausedMilliseconds += milliseconds; }

private:
    bool Allow(const std::string& line) {
        if (killAt != 0 && static_cast<int>(log.size()) + 1 == killAt) {
#if defined(_WIN32)
            std::abort();
#else
            std::raise(SIGKILL);
#endif
        }
        log.push_back(line);
        return !(failWhen && failWhen(line));
    }
};
