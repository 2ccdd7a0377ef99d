#pragma once
// Text on the front end's screens: every character becomes one glyph blit cut
// from a bitmap font sheet, and every glyph drawn since the last ClearText is
// kept so a screen can remove its texts at once. Also the two time formatters.
// Main thread only.
//
// Kept from the arcade: glyph rows count from the sheet's bottom; placement
// truncates, but a newline at a given y adds its half in double precision;
// FormatTime 'c' writes no terminating zero; 'h' caps at "9:99.99".
// Unlike the arcade: DrawText before any SelectFont raises std::logic_error; a character
// missing from its font is logged as a warning (still drawn as the first glyph).

#include "game/frontend/kit/BlitChains.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cvn {

struct Glyph
{
    char code;
    std::uint8_t width;
    std::uint8_t left;
    std::uint8_t top;
};

struct Font
{
    std::string_view texture;
    std::int32_t sheet_width;
    std::int32_t sheet_height;
    std::uint8_t line_height;
    std::uint8_t space_width;
    std::span<const Glyph> glyphs;
};

inline constexpr std::uint16_t kNoTextColour = 0x7fff;
// LayoutText: every character's entry.
inline constexpr std::uint16_t kAllGlyphs = 0x8000;
// NextX and the y argument of LayoutGlyph.
inline constexpr std::int32_t kNextPen = -1;
inline constexpr std::int32_t kLastPen = -2;
inline constexpr std::int32_t kMarginPen = -3;

struct TextCursor
{
    const Font* font = nullptr;
    std::int16_t x = 0;
    std::int16_t last_x = 0;
    std::int16_t y = 0;
    std::int16_t spacing = 0;
    std::int16_t line_gap = 0;
    std::int16_t margin_x = 0;
    std::uint16_t colour = kNoTextColour;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};

// FONT1, FONT1YEL, FONT1RED, FONT3.
[[nodiscard]] const Font& GetFont(int font);

extern std::shared_ptr<TextCursor> gTextCursor;
extern std::vector<std::shared_ptr<Blit>> gTextBlits;
extern std::int32_t gTextCount;

inline constexpr int kFont1 = 1;
inline constexpr int kFont3 = 3;
inline constexpr int kFont1Red = 4;
inline constexpr int kFont1Yellow = 5;
// Every font's number, for GetFont.
inline constexpr std::array<int, 4> kFontNumbers{kFont1, kFont3, kFont1Red, kFont1Yellow};

// 1, 3, 4, 5 make a new cursor on that font; other numbers keep the cursor.
// reset_count sets gTextCount to 0 for any number.
void SelectFont(int font, bool reset_count);
// Draws with the current cursor: at (x, y), centred on x = the layout's centre
// when x is absent, centred both ways when both are absent. At most 255
// characters between two resets: a longer text is not drawn at all.
void DrawText(std::optional<int> x, std::optional<int> y, const char* text,
              std::int64_t user_word = 0, const BlitAnimationFactory& factory = {},
              std::int64_t cache_word = 0);
void ClearText();

// The pen x a character starts at for an x argument.
[[nodiscard]] std::int32_t NextX(const TextCursor& cursor, std::int32_t x, char ch);
// One character; the glyph blit, or empty for a space or newline.
std::shared_ptr<Blit> LayoutGlyph(TextCursor& cursor, std::int32_t x, std::int32_t y, char ch);
std::vector<std::shared_ptr<Blit>> LayoutText(TextCursor& cursor, std::int32_t x, std::int32_t y,
                                              std::string_view text, std::uint16_t limit);
std::vector<std::shared_ptr<Blit>> LayoutCentredText(TextCursor& cursor, std::int32_t x,
                                                     std::int32_t y, std::string_view text,
                                                     std::uint16_t limit);
// Cuts the character's glyph of the cursor's font into the blit.
void ApplyGlyph(Blit& blit, const TextCursor& cursor, char ch);
// Switches the blit to the cursor font's texture, then ApplyGlyph.
void SetBlitGlyph(Blit& blit, bool sheet, const TextCursor& cursor, char ch);

// The time in ms as text; the length written (0 for an unknown format).
int FormatTime(int value, char* out, char format);
// The time's digits as values 0..9; the count written.
int FormatTimeDigits(int value, std::uint8_t* digits, char format);

// Cursor, glyph list and count back to program start (for tests).
void ResetText();

} // namespace cvn
