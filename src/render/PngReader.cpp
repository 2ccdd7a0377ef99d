#include "render/PngReader.h"

#include <fmt/format.h>
#include <png.h>

#include <stdexcept>
#include <string_view>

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

constexpr size_t kSignatureBytes = 8;
// Length and type before a chunk's data, its CRC after it.
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kChunkCrcBytes = 4;

// libpng allocates a chunk's declared length before it reads the chunk, so a
// length past the end of the data would ask for up to 2 GiB. The chunks up to
// IEND are measured against the bytes there first; what else is wrong with
// them is libpng's to report.
void CheckChunkLengths(const unsigned char* data, size_t size)
{
    size_t at = kSignatureBytes;
    while (size >= kChunkHeaderBytes && at <= size - kChunkHeaderBytes) {
        const uint32_t length = png_get_uint_32(data + at);
        const std::string_view type(reinterpret_cast<const char*>(data + at + 4), 4);
        const uint64_t end = uint64_t{at} + kChunkHeaderBytes + length + kChunkCrcBytes;
        if (end > size) {
            throw std::runtime_error(
                fmt::format("PNG image could not be decoded: a chunk of {} bytes runs past the end "
                            "of the {} bytes of data",
                            length, size));
        }
        if (type == "IEND") {
            return;
        }
        at = static_cast<size_t>(end);
    }
}

} // namespace

void ReadPngRgba8(const unsigned char* data, size_t size, boost::gil::rgba8_image_t& image)
{
    CheckChunkLengths(data, size);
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
