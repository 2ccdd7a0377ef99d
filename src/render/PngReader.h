#pragma once
// The PNG reader behind DecodeImage: libpng's simplified reading interface,
// which keeps libpng's error handling inside libpng's own frames, takes every
// colour type and bit depth, and tells the size before anything is allocated.

#include <boost/gil/image.hpp>
#include <boost/gil/typedefs.hpp>

#include <cstddef>
#include <cstdint>

namespace cvn {

// Pictures larger than this are refused before their texels are allocated.
inline constexpr uint32_t kMaxPngSide = 16384;
inline constexpr uint64_t kMaxPngTexels = uint64_t{1} << 26;

// Any PNG colour type and depth into 8-bit RGBA (opaque texels get alpha 255).
// Malformed data and pictures past the size limits raise std::runtime_error.
void ReadPngRgba8(const unsigned char* data, size_t size, boost::gil::rgba8_image_t& image);

} // namespace cvn
