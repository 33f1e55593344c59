// OpenArchive over arbitrary bytes, then what the worker does with the index: look each
// entry up by name, check its extent, position on its data and read it. Nothing may read
// outside a buffer, leak, allocate without bound or hang; a refusal is a CMultiString.
#include "patch/ArchiveFile.h"
#include "text/MultiString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The reader opens a path, so the input goes into an in-memory file that the reader
// reaches through /proc: no disk traffic per run.
int InputFile() {
    static const int fd = [] {
        int made = memfd_create("update.dat", 0);
        if (made < 0)
            std::abort();
        return made;
    }();
    return fd;
}

void Store(const uint8_t* data, size_t size) {
    const int fd = InputFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Store(data, size);
    const std::string path = "/proc/self/fd/" + std::to_string(InputFile());

    CArchiveFile archive;
    try {
        if (!archive.OpenArchive(path))
            std::abort(); // the file exists: opening it cannot fail
    } catch (const CMultiString&) {
        return 0;
    }

    archive.FindEntryOutside();
    unsigned char buffer[64];
    for (const auto& entry : archive.m_entries) {
        CArchiveEntry* found = archive.FindEntry(entry->fileName);
        if (found == nullptr)
            std::abort(); // every entry's name is registered
        if (!archive.IsEntryInside(*found) || found->offset == 0)
            continue;
        archive.Seek(found->offset, CFile::begin);
        const uint32_t wanted = found->size < sizeof buffer ? found->size : sizeof buffer;
        if (archive.Read(buffer, wanted) != wanted)
            std::abort(); // inside the file means readable
    }
    return 0;
}
