#pragma once
// Little-endian field reads and writes on a byte buffer (the arcade's files and drive,
// link packets). Callers pass a pointer into a record whose size they have already checked.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace cvn {

inline std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t ReadI16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(ReadU16(p));
}

inline std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t ReadI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(ReadU32(p));
}

inline float ReadF32(const std::uint8_t* p)
{
    return std::bit_cast<float>(ReadU32(p));
}

inline void WriteU16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteU32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void WriteF32(std::uint8_t* p, float value)
{
    WriteU32(p, std::bit_cast<std::uint32_t>(value));
}

// Text of a fixed-size field up to its first NUL, or the whole field when it
// has none.
inline std::string ReadFixedText(const std::uint8_t* p, std::size_t fieldSize)
{
    const void* nul = std::memchr(p, 0, fieldSize);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p)
                       : fieldSize;
    return std::string(reinterpret_cast<const char*>(p), length);
}

} // namespace cvn
