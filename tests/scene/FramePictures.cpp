/*
 * Reads window frames as packed 0xRRGGBB words and compares them with expected colours, allowing 4
 * per channel. Encode turns a linear value into the byte an sRGB swap chain stores, and
 * SavePicture writes a frame as an 8-bit RGB PNG.
 */
#include "FramePictures.h"

#include "fixtures/PngWriter.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace cvn::test {

std::uint8_t Channel(std::uint32_t rgb, int shift)
{
    return static_cast<std::uint8_t>((rgb >> shift) & 0xFF);
}

bool Near(std::uint32_t rgb, std::uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        // The bytes are promoted to int before subtracting, so a negative difference does not
        // wrap.
        if (std::abs(Channel(rgb, shift) - Channel(expected, shift)) > 4) {
            return false;
        }
    }
    return true;
}

std::uint32_t Encode(float linear)
{
    const float c = std::clamp(linear, 0.0f, 1.0f);
    // This is the sRGB transfer curve, linear below 0.0031308 and a 1/2.4 power above. For
    // example, 0.5 gives 1.055*0.749-0.055≈0.735, which is 187.5 and rounds to 188.
    const float s = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint32_t>(std::lround(s * 255.0f));
}

std::uint32_t EncodeRgb(float r, float g, float b)
{
    // Red goes in bits 16-23, green in 8-15 and blue in 0-7, the layout Channel reads.
    return Encode(r) << 16 | Encode(g) << 8 | Encode(b);
}

void SavePicture(const WindowImage& image, const std::filesystem::path& file)
{
    fixtures::PngPicture picture{.width = static_cast<std::uint32_t>(image.width),
                                 .height = static_cast<std::uint32_t>(image.height),
                                 .bitDepth = 8,
                                 .colourType = fixtures::kPngRgb,
                                 .rows = {},
                                 .palette = {},
                                 .transparency = {}};
    for (int y = 0; y < image.height; ++y) {
        std::vector<std::uint16_t> row;
        for (int x = 0; x < image.width; ++x) {
            // Shifts 16, 8, 0 emit each pixel's samples as red, green, blue, the order an RGB PNG
            // row expects.
            for (int shift : {16, 8, 0}) {
                row.push_back(Channel(image.At(x, y), shift));
            }
        }
        picture.rows.push_back(std::move(row));
    }
    WriteFile(file, fixtures::WritePng(picture));
}

} // namespace cvn::test
