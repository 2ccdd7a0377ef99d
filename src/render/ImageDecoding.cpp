/*
 * Checks the image type and hands PNG bytes to the PNG reader, which fills a newly allocated RGBA
 * image; any other type throws before decoding.
 */
#include "render/ImageDecoding.h"

#include "render/PngReader.h"

#include <fmt/format.h>

#include <stdexcept>

namespace cvn {

std::unique_ptr<DecodedImage> DecodeImage(std::span<const unsigned char> bytes, int32_t type)
{
    if (type != kImageTypePng) {
        throw std::invalid_argument(
            fmt::format("Unimplemented image support for image type: 0x{:X}", type));
    }
    auto image = std::make_unique<DecodedImage>();
    ReadPngRgba8(bytes.data(), bytes.size(), *image);
    return image;
}

} // namespace cvn
