#include "render/PngReader.h"

#include <boost/gil/extension/io/png.hpp>

#include <sstream>
#include <string>

namespace cvn {

void ReadPngRgba8(const unsigned char* data, size_t size, boost::gil::rgba8_image_t& image)
{
    std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size),
                             std::ios::in | std::ios::binary);
    boost::gil::read_and_convert_image(stream, image, boost::gil::png_tag());
}

} // namespace cvn
