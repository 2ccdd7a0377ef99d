#include "render/ImageDecoding.h"

#include <gtest/gtest.h>

#include <array>

namespace cvn {
namespace {

std::array<uint8_t, 4> Texel(const DecodedImage& image, int x, int y)
{
    auto p = boost::gil::const_view(image)(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(ImageDecoding, MissingTextureIsAMagentaCheckerboard)
{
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
    const std::array<unsigned char, 8> garbage{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_ANY_THROW(DecodeImage(garbage, kImageTypePng));
}

} // namespace
} // namespace cvn
