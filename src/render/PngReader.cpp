#include "render/PngReader.h"

#include <fmt/format.h>
#include <png.h>

#include <stdexcept>

namespace cvn {
namespace {

// libpng frees what it holds for the image when a call fails and when the
// read finishes; this frees it on the other ways out (a refused size, a
// failed allocation). Freeing twice does nothing.
class PngImage
{
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* operator->() { return &image_; }
    png_image* get() { return &image_; }

    [[noreturn]] void Fail() const
    {
        throw std::runtime_error(fmt::format("PNG image could not be decoded: {}", image_.message));
    }

private:
    png_image image_{};
};

} // namespace

void ReadPngRgba8(const unsigned char* data, size_t size, boost::gil::rgba8_image_t& image)
{
    PngImage png;
    if (png_image_begin_read_from_memory(png.get(), data, size) == 0) {
        png.Fail();
    }
    const uint32_t width = png->width;
    const uint32_t height = png->height;
    if (width > kMaxPngSide || height > kMaxPngSide || uint64_t{width} * height > kMaxPngTexels) {
        throw std::runtime_error(fmt::format("PNG image of {}x{} texels is larger than {} texels "
                                             "or {} on a side",
                                             width, height, kMaxPngTexels, kMaxPngSide));
    }
    png->format = PNG_FORMAT_RGBA;
    // 16-bit samples without gamma information are scaled to 8 bits, as
    // 8-bit ones are taken: sRGB, not linear light.
    png->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.recreate(static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(height));
    const boost::gil::rgba8_view_t view = boost::gil::view(image);
    // The stride counts 8-bit components, one byte each.
    const auto stride = static_cast<png_int_32>(view.pixels().row_size());
    if (png_image_finish_read(png.get(), nullptr, boost::gil::interleaved_view_get_raw_data(view),
                              stride, nullptr) == 0) {
        png.Fail();
    }
}

} // namespace cvn
