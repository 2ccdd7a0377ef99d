#pragma once
// Big-endian field reads: every number in a CHD file is stored most
// significant byte first.

#include <cstddef>
#include <cstdint>

namespace cvn {

// The `bytes` bytes at `data` as one big-endian number (1..8 bytes).
inline uint64_t ReadBigEndian(const uint8_t* data, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value = (value << 8) | data[i];
    }
    return value;
}

inline uint32_t ReadBigEndian32(const uint8_t* data)
{
    return static_cast<uint32_t>(ReadBigEndian(data, 4));
}

inline uint64_t ReadBigEndian64(const uint8_t* data)
{
    return ReadBigEndian(data, 8);
}

} // namespace cvn
