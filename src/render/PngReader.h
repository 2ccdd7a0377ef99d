#pragma once
// The PNG reader behind DecodeImage, in a file of its own: the image library's
// PNG headers only compile as C++17.

#include <boost/gil/image.hpp>
#include <boost/gil/typedefs.hpp>

#include <cstddef>

namespace cvn {

// Any PNG colour type and depth into 8-bit RGBA; throws the reader's exceptions.
void ReadPngRgba8(const unsigned char* data, size_t size, boost::gil::rgba8_image_t& image);

} // namespace cvn
