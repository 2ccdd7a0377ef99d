#include "assets/TextureInfo.h"

#include "assets/TexelFormats.h"
#include "assets/VectorTooLong.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace cvn {
namespace {

constexpr float kFullScale = 1.0f / 256.0f;
// A u16 side, or its row bytes, is 0 after this many halvings; larger shifts
// would be undefined.
constexpr std::int32_t kMaxShift = 31;

// Format 1 keeps its key with bytes 0 and 2 exchanged and byte 3 cleared, so
// that it compares directly with a decoded B << 16 | G << 8 | R colour.
std::uint32_t ConvertChromaKey(std::uint8_t format, std::uint32_t key)
{
    if (format != kFormatYiq) {
        return key;
    }
    return ((key & 0xFFu) << 16) | (key & 0xFF00u) | ((key >> 16) & 0xFFu);
}

} // namespace

AspectScales GetAspectScales(std::uint16_t width, std::uint16_t height)
{
    // Index: log2 of the ratio; the wider textures count down from 3, the
    // taller ones up.
    static constexpr std::array<float, 4> kShortScales = {kFullScale, 1.0f / 128.0f, 1.0f / 64.0f,
                                                          1.0f / 32.0f};
    // 0 x 0 too: the data holds empty placeholders.
    if (width == height) {
        return {kSquareAspect, kFullScale, kFullScale};
    }
    if (width != 0 && height != 0) {
        const bool wide = width > height;
        const std::uint32_t ratio = wide ? width / height : height / width;
        if (ratio == 2 || ratio == 4 || ratio == 8) {
            const auto step = static_cast<std::uint8_t>(std::countr_zero(ratio));
            if (wide) {
                return {static_cast<std::uint8_t>(kSquareAspect - step), kFullScale,
                        kShortScales[step]};
            }
            return {static_cast<std::uint8_t>(kSquareAspect + step), kShortScales[step],
                    kFullScale};
        }
    }
    throw std::invalid_argument("incompatible width and height for determining aspect ratio");
}

std::uint32_t TexelBytes(std::uint8_t format)
{
    return format > kLastEightBitFormat ? 2 : 1;
}

TextureInfo::TextureInfo(ObjectHandle handle, std::string name, const TextureNameRecord& nameRecord,
                         const TextureRecord& record)
    : handle(handle), name(std::move(name)), width(nameRecord.width), height(nameRecord.height),
      small_lod(record.small_lod), large_lod(record.large_lod), format(record.format),
      size_flags(record.size_flags), data_offset(record.data_offset),
      texture_flags(record.texture_flags),
      chroma_key(ConvertChromaKey(record.format, record.chroma_key)), ncc(record.ncc)
{
    const AspectScales scales = GetAspectScales(width, height);
    aspect = scales.aspect;
    s_scale = scales.s_scale;
    t_scale = scales.t_scale;
}

std::vector<MipLevel> TextureInfo::MipLevels() const
{
    if (IsEmpty()) {
        return {};
    }
    const std::int32_t count = std::int32_t{large_lod} - small_lod + 1;
    if (count < 0) {
        ThrowVectorTooLong();
    }
    const std::uint32_t rowBytes = std::uint32_t{width} * TexelBytes(format);
    std::vector<MipLevel> levels(static_cast<std::size_t>(count));
    std::int64_t offset = data_offset;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t shift = std::min(i, kMaxShift);
        MipLevel& level = levels[static_cast<std::size_t>(i)];
        level.lod = large_lod - i;
        level.width = width >> shift;
        level.height = height >> shift;
        level.size = std::uint64_t{static_cast<std::uint32_t>(level.height)} * (rowBytes >> shift);
        level.offset = offset;
        offset += static_cast<std::int64_t>(level.size);
    }
    return levels;
}

} // namespace cvn
