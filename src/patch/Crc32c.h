// CRC-32C (Castagnoli: reflected polynomial 0x82F63B78, initial value and final XOR all
// ones), the checksum each archive entry carries. The processor's CRC-32C instruction does
// the work where the processor has it (checked once, at the first call); elsewhere a
// table does. Both give the same values: Crc32cOf("123456789") == 0xE3069283.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of the bytes before, extended by `size` more; start with 0 for no bytes.
uint32_t ExtendCrc32c(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32cOf(const void* data, size_t size) {
    return ExtendCrc32c(0, data, size);
}

// The two ways ExtendCrc32c computes, for tests that hold them against each other.
namespace crc32c_paths {
uint32_t ExtendWithTable(uint32_t crc, const unsigned char* data, size_t size);
// Whether this processor has the instruction; ExtendWithInstruction only runs when it has.
bool HasInstruction();
uint32_t ExtendWithInstruction(uint32_t crc, const unsigned char* data, size_t size);
} // namespace crc32c_paths
