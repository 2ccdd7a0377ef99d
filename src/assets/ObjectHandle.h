#pragma once
// ObjectHandle: the 64-bit reference to an object or texture of a loader, with
// the index within the loader in the high 32 bits and the loader index in the
// low 32 bits. 0 means a name that was not found; all bits set marks a slot
// that holds nothing yet.

#include <cstdint>

namespace cvn {

using ObjectHandle = std::uint64_t;

inline constexpr ObjectHandle kNoObjectHandle = ~ObjectHandle{0};

constexpr ObjectHandle MakeObjectHandle(std::int32_t index, std::int32_t loaderIndex)
{
    return (ObjectHandle{static_cast<std::uint32_t>(index)} << 32) |
           static_cast<std::uint32_t>(loaderIndex);
}

constexpr std::int32_t GetHandleLoaderIndex(ObjectHandle handle)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(handle));
}

constexpr std::int32_t GetHandleIndex(ObjectHandle handle)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(handle >> 32));
}

// Puts a new loader index in the low half and keeps the high half.
constexpr ObjectHandle WithLoaderIndex(ObjectHandle handle, std::int32_t loaderIndex)
{
    return (handle & ~ObjectHandle{0xFFFFFFFFu}) | static_cast<std::uint32_t>(loaderIndex);
}

} // namespace cvn
