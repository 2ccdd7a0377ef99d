#pragma once
// Pictures for the synthetic textures: 16-bit ARGB1555 images drawn with
// filled rectangles and a small built-in 5 x 7 letter set, turned into
// textures.rom entries. Row 0 is the picture's top, as the game's blits and
// fonts count their rows.

#include "fixtures/AssetRomDescription.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::synth {

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

class Picture
{
public:
    Picture(int width, int height, Rgb fill = {}, bool opaque = true);

    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    // Clipped to the picture.
    void Fill(int x, int y, int w, int h, Rgb colour, bool opaque = true);
    // A one-texel frame round the picture.
    void Border(Rgb colour);
    // A character of the letter set scaled by `scale`, its top left at (x, y);
    // an unknown character draws a box.
    void Glyph(int x, int y, char ch, int scale, Rgb colour);
    // Text from (x, y), one texel between letters.
    void Text(int x, int y, std::string_view text, int scale, Rgb colour);
    // The largest text of the letter set that fits in the box, centred in it.
    void CentredText(int x, int y, int w, int h, std::string_view text, Rgb colour);
    [[nodiscard]] std::uint16_t At(int x, int y) const;

    // ARGB1555 (format 11), one level.
    [[nodiscard]] fixtures::RomTexture ToTexture(std::string name) const;

private:
    int width_;
    int height_;
    std::vector<std::uint16_t> texels_;
};

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// A colour of its own for a name and a seed.
[[nodiscard]] Rgb NameColour(std::string_view name, std::uint32_t seed);
// A picture for a name: its colour, a frame and the name written across it.
[[nodiscard]] Picture LabelPicture(std::string_view name, int width, int height,
                                   std::uint32_t seed);

} // namespace cvn::synth
