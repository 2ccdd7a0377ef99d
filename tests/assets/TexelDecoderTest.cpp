/*
 * Tests DecodeTexels, which turns packed texels of a given format code into four RGBA bytes each,
 * using an NCC table and a chroma key, and tests UnpackNccTable on the table the fixture packs.
 * RunTable decodes each case as one texel against the shared TestNcc table and compares all four
 * bytes, with the trace naming the case. Further tests check three things: texels come out in
 * input order, a byte count that doesn't fit the texel count throws invalid_argument, and unknown
 * format codes throw runtime_error naming the code.
 */
#include "assets/TexelDecoder.h"

#include "fixtures/TexturesRomWriter.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvn {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
// Passed as the key whenever a case tests decoding alone; the Yiq cases show it leaves even white
// opaque.
constexpr std::uint32_t kNoKey = 0xFFFFFF;

std::array<std::uint8_t, 48> TestNcc()
{
    std::array<std::uint8_t, 16> y{};
    for (std::size_t k = 0; k < y.size(); ++k) {
        y[k] = static_cast<std::uint8_t>(k * 17);
    }
    return fixtures::PackNccTable(y, {{{0, 0, 0}, {40, -20, -60}, {-30, 10, 50}, {255, -1, 1}}},
                                  {{{0, 0, 0}, {-256, 0, 255}, {1, 2, 3}, {-1, -2, -3}}});
}

// One single-texel decode: a label for the trace, the format code, the raw bytes, the key and the
// RGBA expected.
struct Case
{
    const char* what;
    std::uint8_t format;
    std::vector<std::uint8_t> raw;
    std::uint32_t key;
    Rgba expected;
};

void RunTable(const std::vector<Case>& cases)
{
    const auto ncc = TestNcc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A texel count of 1 must give exactly four bytes, so the size is asserted before the
        // bytes are indexed.
        const std::vector<std::uint8_t> rgba = DecodeTexels(c.format, c.raw, 1, ncc, c.key);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_EQ((Rgba{rgba[0], rgba[1], rgba[2], rgba[3]}), c.expected);
    }
}

// The byte-order cases of Rgb565 show the fixture writes the high byte first.
std::vector<std::uint8_t> T16(std::uint16_t texel)
{
    return fixtures::Texels16({texel});
}

// Checks sign extension: -1, -3, -20 and -60 must come back negative, and -256 and 255 must
// survive at both ends of the nine-bit range.
TEST(NccTable, UnpacksSignedNineBitComponents)
{
    const NccTable table = UnpackNccTable(TestNcc());
    EXPECT_EQ(table.y[15], 255);
    EXPECT_EQ(table.i[1].red, 40);
    EXPECT_EQ(table.i[1].green, -20);
    EXPECT_EQ(table.i[1].blue, -60);
    EXPECT_EQ(table.i[3].red, 255);
    EXPECT_EQ(table.i[3].green, -1);
    EXPECT_EQ(table.q[1].red, -256);
    EXPECT_EQ(table.q[1].blue, 255);
    EXPECT_EQ(table.q[3].blue, -3);
}

TEST(TexelDecode, Yiq)
{
    // 0x08: Y 0 + I(-30, 10, 50) = (0, 10, 50), keyed as 50 << 16 | 10 << 8 | 0.
    RunTable({
        {"black", 1, {0x00}, kNoKey, {0, 0, 0, 255}},
        {"white", 1, {0xF0}, kNoKey, {255, 255, 255, 255}},
        {"clamped high", 1, {0xF4}, kNoKey, {255, 235, 195, 255}},
        {"clamped low", 1, {0x08}, kNoKey, {0, 10, 50, 255}},
        {"q of -256 and 255", 1, {0x81}, kNoKey, {0, 136, 255, 255}},
        {"key 0xFFFFFF keys nothing, not even white", 1, {0xF0}, kNoKey, {255, 255, 255, 255}},
        {"keyed colour", 1, {0x08}, 0x320A00, {0, 0, 0, 0}},
        {"key byte 3 is ignored", 1, {0x08}, 0xFF320A00, {0, 0, 0, 0}},
        {"other colours stay", 1, {0x09}, 0x320A00, {0, 10, 255, 255}},
    });
}

// Format 2 puts the byte in alpha over black, format 3 copies it into red, green and blue with
// full alpha, and format 4 shifts each nibble left by four, so in 0xF1 the low nibble gives
// intensity 16 and the high nibble gives alpha 240.
TEST(TexelDecode, AlphaIntensity)
{
    RunTable({
        {"alpha 8 0x80", 2, {0x80}, kNoKey, {0, 0, 0, 128}},
        {"alpha 8 0", 2, {0x00}, kNoKey, {0, 0, 0, 0}},
        {"alpha 8 0xFF", 2, {0xFF}, kNoKey, {0, 0, 0, 255}},
        {"intensity 8 0x80", 3, {0x80}, kNoKey, {128, 128, 128, 255}},
        {"intensity 8 0", 3, {0x00}, kNoKey, {0, 0, 0, 255}},
        {"ai44 0x0F", 4, {0x0F}, kNoKey, {0, 0, 0, 0}},
        {"ai44 0xF1", 4, {0xF1}, kNoKey, {16, 16, 16, 240}},
        {"ai44 0x1F", 4, {0x1F}, kNoKey, {240, 240, 240, 16}},
        {"ai44 0x10", 4, {0x10}, kNoKey, {0, 0, 0, 16}},
        {"ai44 0xFF", 4, {0xFF}, kNoKey, {240, 240, 240, 240}},
    });
}

// The high byte is alpha and the low byte decodes as a format 1 texel; alpha 0 zeroes the colour
// too, and a keyed colour becomes all zero whatever its alpha.
TEST(TexelDecode, AlphaYiq)
{
    RunTable({
        {"alpha 0 whatever the colour", 9, T16(0x00F0), kNoKey, {0, 0, 0, 0}},
        {"alpha 0x80", 9, T16(0x80F0), kNoKey, {255, 255, 255, 128}},
        {"alpha 1", 9, T16(0x0108), kNoKey, {0, 10, 50, 1}},
        {"keyed colour", 9, T16(0xFF08), 0x320A00, {0, 0, 0, 0}},
        {"unkeyed colour", 9, T16(0xFF09), 0x320A00, {0, 10, 255, 255}},
    });
}

// The second byte alone, 0x00F8, holds green 7 and blue 24, which widen to 29 and 198.
TEST(TexelDecode, Rgb565)
{
    // The widening adds its offset before rounding, so green 0 gives 33 / 64,
    // which rounds to 1; red and blue 0 give 23 / 64, which rounds to 0.
    RunTable({
        {"green 21: 85.5 rounds up", 10, T16(21 << 5), kNoKey, {0, 86, 0, 255}},
        {"green 1", 10, T16(1 << 5), kNoKey, {0, 5, 0, 255}},
        {"green 63", 10, T16(63 << 5), kNoKey, {0, 255, 0, 255}},
        {"red 31: 255.625 is limited", 10, T16(31 << 11), kNoKey, {255, 1, 0, 255}},
        {"red 1", 10, T16(1 << 11), kNoKey, {9, 1, 0, 255}},
        {"blue 1", 10, T16(1), kNoKey, {0, 1, 9, 255}},
        {"black ignores the key", 10, T16(0), 0, {0, 1, 0, 255}},
        {"white", 10, T16(0xFFFF), kNoKey, {255, 255, 255, 255}},
        {"high byte first", 10, {0xF8, 0x00}, kNoKey, {255, 1, 0, 255}},
        {"low byte second", 10, {0x00, 0xF8}, kNoKey, {0, 29, 198, 255}},
    });
}

// Bit 15 gives alpha 255 or 0, and bits 14-10, 9-5 and 4-0 give red, green and blue, so 0x0021 is
// green 1 and blue 1; unlike format 10, a zero channel stays 0.
TEST(TexelDecode, Argb1555)
{
    RunTable({
        {"0x7FFF", 11, T16(0x7FFF), kNoKey, {255, 255, 255, 0}},
        {"0x8000", 11, T16(0x8000), kNoKey, {0, 0, 0, 255}},
        {"red 1", 11, T16(1 << 10), kNoKey, {9, 0, 0, 0}},
        {"green and blue 1", 11, T16(0x0021), kNoKey, {0, 9, 9, 0}},
        {"ignores the key", 11, T16(0x8000), 0, {0, 0, 0, 255}},
    });
}

// Intensity texels make each output red byte equal its input byte, so the order can be checked
// texel by texel.
TEST(TexelDecode, DecodesEveryTexelInFileOrder)
{
    const std::vector<std::uint8_t> raw = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    const std::vector<std::uint8_t> rgba = DecodeTexels(3, raw, 6, TestNcc(), kNoKey);
    ASSERT_EQ(rgba.size(), 24u);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rgba[4 * i], raw[i]);
        EXPECT_EQ(rgba[4 * i + 3], 255);
    }
    // Zero texels from zero bytes gives an empty result rather than an error.
    EXPECT_TRUE(DecodeTexels(10, {}, 0, TestNcc(), kNoKey).empty());
    // Format 10 needs two bytes per texel, so six bytes cannot hold four texels.
    EXPECT_THROW(DecodeTexels(10, raw, 4, TestNcc(), kNoKey), std::invalid_argument);
}

TEST(TexelDecode, UnsupportedFormats)
{
    const std::vector<std::uint8_t> raw(2);
    // The codes around the supported ones (1-4 and 9-11) all fail even with bytes enough for a
    // 16-bit texel, and the message pads the code to two upper-case hex digits.
    for (std::uint8_t format : {0, 5, 6, 7, 8, 12, 255}) {
        EXPECT_THAT([&] { DecodeTexels(format, raw, 1, TestNcc(), kNoKey); },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq(
                        fmt::format("Unsupported texture format: 0x{:02X}", format))));
    }
}

} // namespace
} // namespace cvn
