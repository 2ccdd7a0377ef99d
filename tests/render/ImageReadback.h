#pragma once
// Copies one level of a colour image back to the host, as tests check it.

#include "render/VkeDevice.h"

#include <cstdint>
#include <vector>

namespace cvn::test {

inline constexpr uint32_t kTexelBytes = 4;

// The level's texels, tightly packed, kTexelBytes each. The image must allow
// transfer reads; it is left in the layout it was in.
std::vector<uint8_t> ReadImageLevel(VkeDevice& device, vk::Image image, vk::ImageLayout layout,
                                    uint32_t width, uint32_t height, uint32_t mipLevel);

} // namespace cvn::test
