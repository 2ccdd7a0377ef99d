#pragma once
// The texture and model managers keep one slot per loader index, so the
// loader registry can hold only as many loaders as they have slots.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvn {

inline constexpr std::int32_t MaxLoaderSlots = 140;

// The slot as an array position; raises std::runtime_error naming the caller
// ("what") when it is outside 0..MaxLoaderSlots - 1.
std::size_t CheckLoaderSlot(std::int32_t slot, std::string_view what);

// An object or texture index within a slot, from a handle's high half: below
// the folder limit of 4096, else std::runtime_error.
std::size_t CheckSlotPosition(std::int32_t index, std::string_view what);

} // namespace cvn
