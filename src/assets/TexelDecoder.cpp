/*
 * Converts raw texel bytes of each supported format into RGBA bytes. DecodeTexels checks that raw
 * is long enough, zero-fills the output and hands a per-format lambda to DecodeEach, which walks
 * source and output in step, so any texel a lambda leaves untouched stays (0, 0, 0, 0). YIQ
 * formats get a 256-entry palette built from the texture's NCC table on each call, while the
 * 16-bit formats share widening tables built once.
 */
#include "assets/TexelDecoder.h"

#include "assets/TexelFormats.h"
#include "assets/TextureInfo.h"
#include "core/LittleEndian.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cvn {
namespace {

constexpr std::size_t kRgbaBytes = 4;
constexpr std::uint8_t kOpaque = 255;
// Serves both as the 24-bit mask of the key and as the key value that turns keying off.
constexpr std::uint32_t kNoChromaKey = 0xFFFFFF;
constexpr std::size_t kNccIOffset = 16;
constexpr std::size_t kNccQOffset = 32;
constexpr std::size_t kNccEntries = 4;

using Rgba = std::array<std::uint8_t, kRgbaBytes>;

// Bits 26..18 red, 17..9 green, 8..0 blue, each a signed 9-bit value.
NccColour UnpackNccColour(std::uint32_t packed)
{
    constexpr std::uint32_t kFieldMask = 0x1FF;
    constexpr std::int32_t kSignBit = 0x100;
    auto field = [&](int shift) {
        const auto value = static_cast<std::int32_t>((packed >> shift) & kFieldMask);
        // Sign extension of a 9-bit field: 0x1FF becomes 511 − 512 = −1, while 0x0FF stays 255.
        return static_cast<std::int16_t>(value >= kSignBit ? value - 2 * kSignBit : value);
    };
    return {field(18), field(9), field(0)};
}

std::uint8_t ClampChannel(std::int32_t value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The arcade's widening of an n-bit channel: round((v × mul + add) / div) in
// single precision, halves away from zero, limited to 255.
template <std::size_t N>
std::array<std::uint8_t, N> WideningTable(std::int32_t mul, std::int32_t add, float div)
{
    std::array<std::uint8_t, N> table{};
    for (std::size_t v = 0; v < N; ++v) {
        const float exact = static_cast<float>(static_cast<std::int32_t>(v) * mul + add) / div;
        // E.g. RGB 5:6:5 red 31: (31 × 527 + 23) / 64 = 255.625 rounds to 256 and is limited to
        // 255; ARGB 1555 channel 1: (255 + 15) / 31 = 8.71 gives 9.
        table[v] = static_cast<std::uint8_t>(std::min(std::round(exact), 255.0f));
    }
    return table;
}

const std::array<std::uint8_t, 32>& Rgb565RedBlue()
{
    // A function-local static, so the table is built on the first call only and reused after.
    static const auto table = WideningTable<32>(527, 23, 64.0f);
    return table;
}

const std::array<std::uint8_t, 64>& Rgb565Green()
{
    static const auto table = WideningTable<64>(259, 33, 64.0f);
    return table;
}

const std::array<std::uint8_t, 32>& Argb1555Channel()
{
    static const auto table = WideningTable<32>(255, 15, 31.0f);
    return table;
}

// The colour of every YIQ byte; a colour matching the chroma key is all 0.
std::array<Rgba, 256> YiqPalette(std::span<const std::uint8_t, kNccTableSize> ncc,
                                 std::uint32_t chromaKey)
{
    const NccTable table = UnpackNccTable(ncc);
    const std::uint32_t key = chromaKey & kNoChromaKey;
    std::array<Rgba, 256> palette{};
    for (std::uint32_t t = 0; t < palette.size(); ++t) {
        const std::int32_t y = table.y[t >> 4];
        const NccColour& i = table.i[(t >> 2) & 3];
        const NccColour& q = table.q[t & 3];
        const std::uint8_t r = ClampChannel(y + i.red + q.red);
        const std::uint8_t g = ClampChannel(y + i.green + q.green);
        const std::uint8_t b = ClampChannel(y + i.blue + q.blue);
        const std::uint32_t colour = (std::uint32_t{b} << 16) | (std::uint32_t{g} << 8) | r;
        // A keyed entry is skipped and keeps the all-zero value from the initialiser, alpha
        // included.
        if (key == kNoChromaKey || key != colour) {
            palette[t] = {r, g, b, kOpaque};
        }
    }
    return palette;
}

std::uint16_t ReadBigEndian16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

template <typename Decode>
void DecodeEach(std::span<const std::uint8_t> raw, std::size_t texelBytes,
                std::vector<std::uint8_t>& out, Decode decode)
{
    std::uint8_t* dst = out.data();
    const std::uint8_t* src = raw.data();
    // The count comes from the output, texelCount texels, so raw must already be known to hold
    // that many; a count of 0 touches nothing.
    for (std::size_t n = out.size() / kRgbaBytes; n != 0; --n) {
        decode(src, dst);
        src += texelBytes;
        dst += kRgbaBytes;
    }
}

void Put(std::uint8_t* dst, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}

} // namespace

NccTable UnpackNccTable(std::span<const std::uint8_t, kNccTableSize> packed)
{
    NccTable table;
    std::copy_n(packed.begin(), table.y.size(), table.y.begin());
    for (std::size_t j = 0; j < kNccEntries; ++j) {
        table.i[j] = UnpackNccColour(ReadU32(packed.data() + kNccIOffset + 4 * j));
        table.q[j] = UnpackNccColour(ReadU32(packed.data() + kNccQOffset + 4 * j));
    }
    return table;
}

std::vector<std::uint8_t> DecodeTexels(std::uint8_t format, std::span<const std::uint8_t> raw,
                                       std::size_t texelCount,
                                       std::span<const std::uint8_t, kNccTableSize> ncc,
                                       std::uint32_t chromaKey)
{
    const std::size_t texelBytes = TexelBytes(format);
    // Dividing instead of multiplying cannot overflow: with 2-byte texels a 10-byte raw holds 5,
    // so asking for 6 throws. The check runs before the switch, so an unknown format with short
    // data raises invalid_argument instead.
    if (raw.size() / texelBytes < texelCount) {
        throw std::invalid_argument("DecodeTexels: fewer texels than asked for");
    }
    std::vector<std::uint8_t> out(texelCount * kRgbaBytes, 0);
    switch (format) {
    case kFormatYiq: {
        const auto palette = YiqPalette(ncc, chromaKey);
        DecodeEach(raw, texelBytes, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            std::copy_n(palette[*src].begin(), kRgbaBytes, dst);
        });
        break;
    }
    case kFormatAlpha8:
        DecodeEach(raw, texelBytes, out,
                   [](const std::uint8_t* src, std::uint8_t* dst) { dst[3] = *src; });
        break;
    case kFormatIntensity8:
        DecodeEach(raw, texelBytes, out, [](const std::uint8_t* src, std::uint8_t* dst) {
            Put(dst, *src, *src, *src, kOpaque);
        });
        break;
    case kFormatAlphaIntensity44:
        DecodeEach(raw, texelBytes, out, [](const std::uint8_t* src, std::uint8_t* dst) {
            const std::uint8_t t = *src;
            // An alpha nibble of 0 leaves the zero-filled texel; t = 0x3A gives intensity 0xA0 and
            // alpha 0x30, both nibbles moved up, not widened.
            if ((t >> 4) != 0) {
                const auto intensity = static_cast<std::uint8_t>(t << 4);
                Put(dst, intensity, intensity, intensity, t & 0xF0);
            }
        });
        break;
    case kFormatAlphaYiq: {
        const auto palette = YiqPalette(ncc, chromaKey);
        DecodeEach(raw, texelBytes, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            // Byte 0 is the alpha and byte 1 the YIQ palette index.
            const std::uint8_t alpha = src[0];
            const Rgba& colour = palette[src[1]];
            // A keyed colour and alpha 0 both leave the texel (0, 0, 0, 0).
            if (alpha != 0 && colour[3] != 0) {
                Put(dst, colour[0], colour[1], colour[2], alpha);
            }
        });
        break;
    }
    case kFormatRgb565: {
        const auto& redBlue = Rgb565RedBlue();
        const auto& green = Rgb565Green();
        DecodeEach(raw, texelBytes, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            const std::uint16_t v = ReadBigEndian16(src);
            // Top 5 bits red, middle 6 green, low 5 blue: 0xF800 decodes to (255, 1, 0, 255).
            Put(dst, redBlue[v >> 11], green[(v >> 5) & 63], redBlue[v & 31], kOpaque);
        });
        break;
    }
    case kFormatArgb1555: {
        const auto& channel = Argb1555Channel();
        DecodeEach(raw, texelBytes, out, [&](const std::uint8_t* src, std::uint8_t* dst) {
            const std::uint16_t v = ReadBigEndian16(src);
            // Bit 15 sets alpha to all or nothing, and colour is written even when it is clear:
            // 0x7FFF becomes (255, 255, 255, 0).
            Put(dst, channel[(v >> 10) & 31], channel[(v >> 5) & 31], channel[v & 31],
                (v & 0x8000) != 0 ? kOpaque : 0);
        });
        break;
    }
    default:
        throw std::runtime_error(fmt::format("Unsupported texture format: 0x{:02X}", format));
    }
    return out;
}

} // namespace cvn
