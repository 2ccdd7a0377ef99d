#pragma once
// Decodes a picture held in memory into 8-bit RGBA, top row first.

#include <boost/gil/image.hpp>
#include <boost/gil/typedefs.hpp>

#include <cstdint>
#include <memory>
#include <span>

namespace cvn {

using DecodedImage = boost::gil::rgba8_image_t;

inline constexpr int32_t kImageTypePng = 0;

// Throws std::invalid_argument for an image type other than PNG, and
// std::runtime_error for malformed data or a picture past the PNG reader's
// size limits.
std::unique_ptr<DecodedImage> DecodeImage(std::span<const unsigned char> bytes, int32_t type);

// The embedded checkerboard drawn where a model's texture is missing.
extern const std::span<const unsigned char> kMissingTexturePng;

} // namespace cvn
