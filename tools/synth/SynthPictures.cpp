/*
 * Draws 16-bit ARGB1555 pictures into a row-major texel vector. Fill clips a rectangle to the
 * picture, and Border, Glyph, Text and CentredText all draw through it. Letters come from a table
 * of 5 x 7 patterns: lowercase is folded to uppercase, and an unmatched character draws a box.
 * ToTexture writes each texel high byte first into a format-11 ROM texture. NameColour hashes a
 * name and seed into a mid-range colour, and LabelPicture combines that colour, a white frame and
 * the centred name.
 */
#include "synth/SynthPictures.h"

#include <algorithm>
#include <array>

namespace cvn::synth {
namespace {

// Format tag that ToTexture stores in every texture it builds.
constexpr std::uint8_t kArgb1555Format = 11;
// Top bit of a texel marks it opaque; Pack puts the three 5-bit channels below it.
constexpr std::uint16_t kOpaqueBit = 0x8000;

// Each glyph: seven rows of five columns, '#' set.
struct GlyphRows
{
    // Character this pattern matches; FindRows compares it after folding lowercase to uppercase.
    char code;
    // Glyph reads columns 0 to 4 of each row, so every string must hold at least kGlyphWidth
    // characters.
    std::array<const char*, kGlyphHeight> rows;
};

// clang-format off
constexpr GlyphRows kGlyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'{', {"  ## ", " #   ", " #   ", "#    ", " #   ", " #   ", "  ## "}},
    {'}', {" ##  ", "   # ", "   # ", "    #", "   # ", "   # ", " ##  "}},
    {'@', {" ### ", "#   #", "# ###", "# # #", "# ###", "#    ", " ####"}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};
// clang-format on

constexpr GlyphRows kUnknownGlyph{'\0',
                                  {"#####", "#   #", "#   #", "#   #", "#   #", "#   #", "#####"}};

// Linear search of the table, returning a reference to a static entry, so the result stays valid
// after the call.
const GlyphRows& FindRows(char ch)
{
    // Only ASCII 'a' to 'z' are folded ('q' becomes 'Q'); digits and punctuation are looked up
    // unchanged.
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    for (const GlyphRows& glyph : kGlyphs) {
        if (glyph.code == upper) {
            return glyph;
        }
    }
    // Any character missing from the table, '\0' included, gets the hollow box.
    return kUnknownGlyph;
}

// Keeps the top five bits of each channel: red in bits 10-14, green in 5-9, blue in 0-4. For
// example, red 200 gives 200 >> 3 = 25, which lands as 0x6400, and opaque white packs to 0xFFFF.
std::uint16_t Pack(Rgb c, bool opaque)
{
    return static_cast<std::uint16_t>((opaque ? kOpaqueBit : 0) | ((c.r >> 3) << 10) |
                                      ((c.g >> 3) << 5) | (c.b >> 3));
}

// Reduces the bits mod 160 and adds 64, so a channel always lies between 64 and 223.
std::uint8_t Shade(std::uint32_t bits)
{
    constexpr std::uint32_t kFloor = 64;
    constexpr std::uint32_t kSpread = 160;
    return static_cast<std::uint8_t>(kFloor + bits % kSpread);
}

} // namespace

// Every texel starts as the packed fill; the element count is computed in size_t.
Picture::Picture(int width, int height, Rgb fill, bool opaque)
    : width_(width), height_(height),
      texels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              Pack(fill, opaque))
{
}

// Clips to the picture by narrowing the loop ranges, so a zero or negative w or h draws nothing.
// For example, Fill(-2, 0, 5, 1) on a 64-wide picture writes columns 0 to 2 of row 0.
void Picture::Fill(int x, int y, int w, int h, Rgb colour, bool opaque)
{
    const std::uint16_t texel = Pack(colour, opaque);
    for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, width_); ++column) {
            // Row-major layout: texel (column, row) sits at row * width + column.
            texels_[static_cast<std::size_t>(row * width_ + column)] = texel;
        }
    }
}

// Four one-texel strips along the edges; each corner is written twice, always opaque.
void Picture::Border(Rgb colour)
{
    Fill(0, 0, width_, 1, colour);
    Fill(0, height_ - 1, width_, 1, colour);
    Fill(0, 0, 1, height_, colour);
    Fill(width_ - 1, 0, 1, height_, colour);
}

// Each '#' cell becomes a scale x scale block. At scale 2, the cell in row 3, column 1 fills the
// block at (x + 2, y + 6). Blocks that fall off the picture are clipped by Fill.
void Picture::Glyph(int x, int y, char ch, int scale, Rgb colour)
{
    const GlyphRows& glyph = FindRows(ch);
    for (int row = 0; row < kGlyphHeight; ++row) {
        for (int column = 0; column < kGlyphWidth; ++column) {
            // Space cells are skipped, so the background shows between strokes.
            if (glyph.rows[static_cast<std::size_t>(row)][column] == '#') {
                Fill(x + column * scale, y + row * scale, scale, scale, colour);
            }
        }
    }
}

// Advances six cells per letter (five plus one gap), which is 12 texels at scale 2; there is no
// wrapping.
void Picture::Text(int x, int y, std::string_view text, int scale, Rgb colour)
{
    for (const char ch : text) {
        Glyph(x, y, ch, scale, colour);
        x += (kGlyphWidth + 1) * scale;
    }
}

// The scale is the smaller of the width fit and the height fit. For "ROAD" in a 62 x 30 box,
// fitWide = 62 / 24 = 2 and fitHigh = 30 / 8 = 3, so scale is 2, the text is 46 wide, and it
// starts 8 texels in from each edge.
void Picture::CentredText(int x, int y, int w, int h, std::string_view text, Rgb colour)
{
    // Returning here keeps count from being zero in the division below.
    if (text.empty()) {
        return;
    }
    const int count = static_cast<int>(text.size());
    const int fitWide = w / (count * (kGlyphWidth + 1));
    const int fitHigh = h / (kGlyphHeight + 1);
    int scale = std::min(fitWide, fitHigh);
    std::string_view shown = text;
    if (scale < 1) {
        // Too long for one line at the smallest size: as many letters as fit.
        scale = 1;
        // At scale 1 each letter takes six texels, so a 30-wide box shows five letters. At least
        // one letter is kept, even when it is clipped.
        const auto fits = static_cast<std::size_t>(std::max(w / (kGlyphWidth + 1), 1));
        shown = text.substr(0, std::min(fits, text.size()));
    }
    // The last letter has no gap after it, so one scale is taken off the width.
    const int textWidth = static_cast<int>(shown.size()) * (kGlyphWidth + 1) * scale - scale;
    // If the text is wider than the box, the offset goes negative; Fill clips whatever lands off
    // the picture.
    Text(x + (w - textWidth) / 2, y + (h - kGlyphHeight * scale) / 2, shown, scale, colour);
}

std::uint16_t Picture::At(int x, int y) const
{
    // The index is row-major, and at() throws std::out_of_range when it passes the end of the
    // vector.
    return texels_.at(static_cast<std::size_t>(y * width_ + x));
}

// Width and height are narrowed to 16 bits for the texture record.
fixtures::RomTexture Picture::ToTexture(std::string name) const
{
    fixtures::RomTexture texture{.name = std::move(name),
                                 .width = static_cast<std::uint16_t>(width_),
                                 .height = static_cast<std::uint16_t>(height_),
                                 .format = kArgb1555Format};
    // Two bytes per texel, high byte first; 0xE400 becomes 0xE4, 0x00.
    texture.texels.reserve(texels_.size() * 2);
    for (const std::uint16_t texel : texels_) {
        texture.texels.push_back(static_cast<std::uint8_t>(texel >> 8));
        texture.texels.push_back(static_cast<std::uint8_t>(texel & 0xFF));
    }
    return texture;
}

Rgb NameColour(std::string_view name, std::uint32_t seed)
{
    // FNV-1a over the name, then the seed.
    std::uint32_t hash = 2166136261u ^ seed;
    for (const char ch : name) {
        hash = (hash ^ static_cast<std::uint8_t>(ch)) * 16777619u;
    }
    // A shift-xor and multiply spread the hash before the channels are read from it.
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    // Each channel takes the hash shifted by 0, 8 or 16 bits and goes through Shade, landing in
    // 64..223.
    return {Shade(hash), Shade(hash >> 8), Shade(hash >> 16)};
}

// Name-coloured background with a white one-texel frame, and the name in near-black centred in the
// area inside the frame.
Picture LabelPicture(std::string_view name, int width, int height, std::uint32_t seed)
{
    constexpr Rgb kWhite{255, 255, 255};
    constexpr Rgb kInk{16, 16, 16};
    Picture picture(width, height, NameColour(name, seed));
    picture.Border(kWhite);
    picture.CentredText(1, 1, width - 2, height - 2, name, kInk);
    return picture;
}

} // namespace cvn::synth
