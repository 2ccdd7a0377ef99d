// The PNG decoder: the input is a PNG file, decoded into RGBA. Malformed data
// and pictures past the size limits raise std::runtime_error.

#include "FuzzSupport.h"

#include "render/PngReader.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    boost::gil::rgba8_image_t image;
    try {
        cvn::ReadPngRgba8(data, size, image);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
