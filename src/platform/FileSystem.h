// The file operations of an update's transaction: exclusive creation, flushes, moves that
// never replace, removal, and what a name in the game's folder is. The native class does
// what the system does; the update's routines take one by reference, so tests can watch
// the order of operations or stop the process between two of them.
//
// Paths are Windows paths in UTF-8, as for CFile.
#pragma once

#include "platform/File.h"
#include "text/StringUTF8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a name is, looked at without following a link.
enum class FileKind {
    missing,
    regular,  // a plain file that may be written
    readOnly, // a plain file marked read-only
    redirect, // a symbolic link, a junction or another reparse point
    other,    // a folder, a FIFO, a device, or anything that is not a plain file
};

class CFileSystem {
public:
    virtual ~CFileSystem() = default;

    // Creates `path`, which must not exist (not even as a link), and opens it for writing.
    virtual bool CreateNewFile(CFile& file, const CStringUTF8& path,
                               CFileException* error = nullptr);
    // Opens an existing file for writing at its end.
    virtual bool OpenForAppending(CFile& file, const CStringUTF8& path);
    // Pushes the file's written data to the disk; throws CFileException.
    virtual void FlushFile(CFile& file);
    // Closes the file; throws CFileException when a delayed write failed.
    virtual void CloseFile(CFile& file);
    // Pushes every file written on the volume that holds `folder` to the disk at once. False
    // where the system offers no such flush to this process; each file is flushed instead.
    // CanFlushVolume may flush the volume to find out.
    virtual bool CanFlushVolume(const CStringUTF8& folder);
    virtual bool FlushVolume(const CStringUTF8& folder);
    // Makes the names created, moved or removed in `folder` last (the folder's own entry
    // list on the disk). Where moves are written through (Windows), there is nothing left.
    virtual bool FlushFolder(const CStringUTF8& folder);
    // Gives the file or folder `from` the name `to`, which must not exist.
    virtual bool MoveNoReplace(const CStringUTF8& from, const CStringUTF8& to);
    virtual bool RemoveFile(const CStringUTF8& path);
    // Creates a folder that must not exist; only this user may write in it.
    virtual bool CreateFolder(const CStringUTF8& path);
    virtual bool RemoveFolder(const CStringUTF8& path);
    // The names in a folder, without "." and ".."; empty when it cannot be read.
    virtual std::vector<CStringUTF8> ListFolder(const CStringUTF8& path);
    virtual FileKind Inspect(const CStringUTF8& path);
    virtual uint64_t FileSize(const CStringUTF8& path);
    // Bytes this user may still write on the volume that holds `folder`; nullopt when the
    // system cannot tell.
    virtual std::optional<uint64_t> FreeBytes(const CStringUTF8& folder);
    // Whether another program holds `path` open so that it cannot be replaced now.
    virtual bool IsHeldByOther(const CStringUTF8& path);
    // The programs that hold `path` (Restart Manager's names); empty where none can be named.
    virtual std::vector<std::wstring> HoldersOf(const CStringUTF8& path);
    virtual void Pause(unsigned milliseconds);
};

// The system's own operations.
CFileSystem& NativeFileSystem();
