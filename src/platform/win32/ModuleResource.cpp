#include "platform/ModuleResource.h"

#include <windows.h>

// A loaded resource needs no freeing: it lies in the executable's mapped image.
std::span<const uint8_t> OwnRawResource(unsigned id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!found) {
        return {};
    }
    const DWORD size = SizeofResource(nullptr, found);
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) {
        return {};
    }
    return {static_cast<const uint8_t*>(bytes), size};
}
