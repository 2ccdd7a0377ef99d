/*
 * Tests DecodeImage on PNG bytes: the built-in missing texture, rejected image-type codes, chunks
 * whose stated length runs past the data, every colour type and bit depth, and damaged files. The
 * fixture writer builds each picture from rows of samples, so the expected texels follow from its
 * numbers. Texel reads one RGBA pixel through a gil view, and Decode wraps a string's bytes in the
 * span that DecodeImage takes.
 */
#include "render/ImageDecoding.h"

#include "fixtures/PngWriter.h"
#include "support/AllocationWatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvn {
namespace {

using fixtures::PngChunk;
using fixtures::PngHeaderChunk;
using fixtures::PngPicture;
using Rgba = std::array<uint8_t, 4>;

// Reads the four 8-bit channels of texel (x, y), x the column and y the row.
Rgba Texel(const DecodedImage& image, int x, int y)
{
    auto p = boost::gil::const_view(image)(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(ImageDecoding, MissingTextureIsAMagentaCheckerboard)
{
    // The checkerboard has 16-texel squares: (15,15) is still in the first magenta square, (16,0)
    // and (0,16) are black, and (127,127) lies in square (7,7), whose even sum makes it magenta.
    std::unique_ptr<DecodedImage> image = DecodeImage(kMissingTexturePng, kImageTypePng);
    ASSERT_EQ(image->width(), 128);
    ASSERT_EQ(image->height(), 128);
    const std::array<uint8_t, 4> magenta{255, 0, 220, 255};
    const std::array<uint8_t, 4> black{0, 0, 0, 255};
    EXPECT_EQ(Texel(*image, 0, 0), magenta);
    EXPECT_EQ(Texel(*image, 15, 15), magenta);
    EXPECT_EQ(Texel(*image, 16, 0), black);
    EXPECT_EQ(Texel(*image, 0, 16), black);
    EXPECT_EQ(Texel(*image, 16, 16), magenta);
    EXPECT_EQ(Texel(*image, 127, 127), magenta);
}

TEST(ImageDecoding, Failures)
{
    // The message prints the type code as 0x plus upper-case hex without padding, so 1 gives "0x1"
    // and 255 gives "0xFF".
    const std::pair<int32_t, const char*> types[] = {{1, "0x1"}, {255, "0xFF"}};
    for (auto [type, suffix] : types) {
        try {
            DecodeImage(kMissingTexturePng, type);
            FAIL() << "type " << type;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Unimplemented image support for image type: ") + suffix);
        }
    }
    // Eight bytes that do not start with the PNG signature make DecodeImage throw, whatever the
    // exception type.
    const std::array<unsigned char, 8> garbage{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_ANY_THROW(DecodeImage(garbage, kImageTypePng));
}

// A chunk that claims more bytes than the file holds is refused before any
// memory is taken for it (libpng allocates the claimed length first). The
// first case is the fuzzer's find: a 1.5 GiB tEXt chunk in a 42-byte file.
TEST(ImageDecoding, AChunkLongerThanTheDataIsRefusedBeforeItsMemoryIsTaken)
{
    // 1 << 20 = 1,048,576 bytes; no decode of these small files may make an allocation that large.
    constexpr size_t kSmallAllocation = 1 << 20;
    const std::string found =
        test::ReadFile(std::filesystem::path(CVN_SOURCE_DIR) /
                       "tests/fixtures/regressions/png_reader/chunk-longer-than-file.png");
    const std::string header =
        std::string(fixtures::kPngSignature) + PngHeaderChunk(2, 2, 8, fixtures::kPngRgba);
    // After the header comes a data chunk whose length field is followed by only two bytes of
    // content.
    const std::string hugeData = header + std::string("\x7f\xff\xff\xf0IDAT", 8) + "xx";
    // The same overlong claim in an ancillary chunk, so the check must hold for chunks that carry
    // no pixels too.
    const std::string ancillary =
        header + std::string("\x10\x00\x00\x00zTXt", 8) + PngChunk("IEND", "");
    for (const std::string& bytes : {found, hugeData, ancillary}) {
        const std::span<const unsigned char> data(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // A fresh watch for each file, so Largest covers only that one decode.
        test::AllocationWatch watch;
        try {
            DecodeImage(data, kImageTypePng);
            ADD_FAILURE() << bytes.size() << "-byte file decoded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("runs past the end"), std::string::npos)
                << e.what();
        }
        EXPECT_LT(watch.Largest(), kSmallAllocation) << bytes.size() << "-byte file";
    }
}

// Fills a PngPicture in field order; palette and transparency default to empty for the colour
// types that do not use them.
PngPicture Picture(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                   std::vector<std::vector<uint16_t>> rows,
                   std::vector<std::array<uint8_t, 3>> palette = {},
                   std::vector<uint8_t> transparency = {})
{
    return {width,
            height,
            bitDepth,
            colourType,
            std::move(rows),
            std::move(palette),
            std::move(transparency)};
}

std::unique_ptr<DecodedImage> Decode(const std::string& file)
{
    return DecodeImage(std::span(reinterpret_cast<const unsigned char*>(file.data()), file.size()),
                       kImageTypePng);
}

// Every colour type and bit depth; narrow samples in rows of odd widths, whose
// last byte is part full (the reader used to read past such rows).
TEST(ImageDecoding, EveryColourTypeAndDepth)
{
    using fixtures::kPngGrey;
    using fixtures::kPngGreyAlpha;
    using fixtures::kPngPalette;
    using fixtures::kPngRgb;
    using fixtures::kPngRgba;
    struct Case
    {
        const char* what;
        PngPicture picture;
        std::vector<Rgba> texels; // row after row
    };
    const std::vector<std::array<uint8_t, 3>> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Narrow samples are scaled to 8 bits: 2-bit 1 becomes 85 and 2 becomes 170, and 4-bit 7
    // becomes 119. 16-bit samples keep their high byte (0xABCD gives 171, 0x8000 gives 128).
    // Transparency entries give alpha for palette entries 0 and 1, while entry 2 stays opaque at
    // 255.
    const Case cases[] = {
        {"grey 1",
         Picture(3, 1, 1, kPngGrey, {{1, 0, 1}}),
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {"grey 2",
         Picture(5, 2, 2, kPngGrey, {{0, 1, 2, 3, 2}, {3, 3, 0, 1, 1}}),
         {{0, 0, 0, 255},
          {85, 85, 85, 255},
          {170, 170, 170, 255},
          {255, 255, 255, 255},
          {170, 170, 170, 255},
          {255, 255, 255, 255},
          {255, 255, 255, 255},
          {0, 0, 0, 255},
          {85, 85, 85, 255},
          {85, 85, 85, 255}}},
        {"grey 4",
         Picture(3, 1, 4, kPngGrey, {{0, 15, 7}}),
         {{0, 0, 0, 255}, {255, 255, 255, 255}, {119, 119, 119, 255}}},
        {"grey 8", Picture(2, 1, 8, kPngGrey, {{3, 200}}), {{3, 3, 3, 255}, {200, 200, 200, 255}}},
        {"grey 16", Picture(1, 1, 16, kPngGrey, {{0xABCD}}), {{171, 171, 171, 255}}},
        {"grey and alpha 8",
         Picture(2, 1, 8, kPngGreyAlpha, {{90, 128, 255, 0}}),
         {{90, 90, 90, 128}, {255, 255, 255, 0}}},
        {"grey and alpha 16",
         Picture(1, 1, 16, kPngGreyAlpha, {{0x5A00, 0xFFFF}}),
         {{90, 90, 90, 255}}},
        {"RGB 8", Picture(1, 1, 8, kPngRgb, {{1, 2, 3}}), {{1, 2, 3, 255}}},
        {"RGB 16", Picture(1, 1, 16, kPngRgb, {{0x0100, 0x8000, 0xFFFF}}), {{1, 128, 255, 255}}},
        {"RGBA 8", Picture(1, 1, 8, kPngRgba, {{1, 2, 3, 4}}), {{1, 2, 3, 4}}},
        {"RGBA 16",
         Picture(1, 1, 16, kPngRgba, {{0x0100, 0x0200, 0x0300, 0xFFFF}}),
         {{1, 2, 3, 255}}},
        {"palette 1",
         Picture(3, 1, 1, kPngPalette, {{1, 0, 1}}, palette),
         {{40, 50, 60, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}}},
        {"palette 2 with transparency",
         Picture(3, 1, 2, kPngPalette, {{2, 0, 1}}, palette, {0, 128}),
         {{70, 80, 90, 255}, {10, 20, 30, 0}, {40, 50, 60, 128}}},
        {"palette 4", Picture(1, 1, 4, kPngPalette, {{2}}, palette), {{70, 80, 90, 255}}},
        {"palette 8",
         Picture(2, 1, 8, kPngPalette, {{1, 2}}, palette),
         {{40, 50, 60, 255}, {70, 80, 90, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DecodedImage> image;
        // ASSERT ends the whole test on the first case that fails to decode, since later reads
        // would use a null image.
        ASSERT_NO_THROW(image = Decode(fixtures::WritePng(c.picture)));
        ASSERT_EQ(image->width(), c.picture.width);
        ASSERT_EQ(image->height(), c.picture.height);
        for (uint32_t y = 0; y < c.picture.height; ++y) {
            for (uint32_t x = 0; x < c.picture.width; ++x) {
                // Expected texels are stored row after row, so (x, y) is element y × width + x.
                EXPECT_EQ(Texel(*image, static_cast<int>(x), static_cast<int>(y)),
                          c.texels[y * c.picture.width + x])
                    << x << "," << y;
            }
        }
    }
}

// Damaged files the old reader crashed on, looped on, leaked on or asked
// terabytes for: each is refused with a runtime_error, or (damage after the
// pixels) decoded.
TEST(ImageDecoding, DamagedFilesAreRefusedCleanly)
{
    // A 4 × 2 grey picture at 8 bits with samples 1 to 8; the header is written by hand with the
    // same size and type so that other chunks can be put after it.
    const PngPicture grey = Picture(4, 2, 8, fixtures::kPngGrey, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    const std::string header = std::string(fixtures::kPngSignature) + PngHeaderChunk(4, 2, 8, 0);
    const std::string data = fixtures::PngImageData(grey);
    const std::string whole = fixtures::WritePng(grey);
    std::string badData = data;
    // Flipping bits in the middle byte of the compressed data makes it fail to inflate.
    badData[badData.size() / 2] ^= 0x55;
    std::string badEnd = header + PngChunk("IDAT", data) + PngChunk("IEND", "");
    // The last byte of the IEND chunk is its CRC, so only the checksum is wrong.
    badEnd.back() ^= 1; // IEND's CRC

    struct Case
    {
        const char* what;
        std::string file;
    };
    const Case refused[] = {
        // Ends just after the first data chunk's length and type.
        {"cut after 41 bytes", whole.substr(0, 41)},
        {"cut inside the data", header + PngChunk("IDAT", data).substr(0, 20)},
        {"data that does not inflate", header + PngChunk("IDAT", badData) + PngChunk("IEND", "")},
        {"no data", header + PngChunk("IEND", "")},
        {"a million texels square", std::string(fixtures::kPngSignature) +
                                        PngHeaderChunk(1000000, 1000000, 8, 6) +
                                        PngChunk("IDAT", data) + PngChunk("IEND", "")},
        {"wider than the limit", std::string(fixtures::kPngSignature) +
                                     PngHeaderChunk(16385, 1, 8, 0) + PngChunk("IDAT", data) +
                                     PngChunk("IEND", "")},
        {"palette without its table", std::string(fixtures::kPngSignature) +
                                          PngHeaderChunk(4, 2, 8, 3) + PngChunk("IDAT", data) +
                                          PngChunk("IEND", "")},
        {"empty", ""},
    };
    // Checks that the cut really is 41 bytes, so the case covers the spot its comment names.
    EXPECT_EQ(refused[0].file.size(), 41u);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Decode(c.file), std::runtime_error);
    }

    // Damage past the pixels (the old reader failed there from a frame that
    // had returned): either refused or decoded, never worse.
    const Case afterThePixels[] = {
        {"IEND's CRC wrong", badEnd},
        {"no IEND", header + PngChunk("IDAT", data)},
    };
    // (3,1) is the last texel, sample 8, so a decode that returns must hold every pixel; a
    // runtime_error is accepted, and any other exception escapes and fails the test.
    for (const Case& c : afterThePixels) {
        SCOPED_TRACE(c.what);
        try {
            std::unique_ptr<DecodedImage> image = Decode(c.file);
            EXPECT_EQ(Texel(*image, 3, 1), (Rgba{8, 8, 8, 255}));
        } catch (const std::runtime_error&) {
        }
    }
}

} // namespace
} // namespace cvn
