/*
 * Lays out strings as one blit per glyph from four font sheets. SelectFont sets the shared cursor.
 * DrawText picks plain or centred layout and records every entry in gTextBlits, including null
 * ones for spaces and newlines, until ClearText removes them. LayoutText walks the string through
 * LayoutGlyph, which moves the pen and cuts each glyph's source rectangle via ApplyGlyph.
 * gTextCount keeps a 256-character budget across DrawText calls until it is restarted. FormatTime
 * and FormatTimeDigits turn millisecond times into text or digit values.
 */
#include "game/frontend/kit/Text.h"

#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ScreenLayout.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace cvn {
namespace {

constexpr std::int32_t kFontSheetWidth = 256;
constexpr std::int32_t kFontSheetHeight = 64;
constexpr std::int32_t kTextLimit = 256;

// FONT1 and its coloured copies.
constexpr std::array<Glyph, 73> kTableA{{
    {'!', 9, 101, 32},  {'(', 5, 214, 32},  {')', 5, 230, 32},  {'+', 11, 195, 32},
    {'-', 16, 80, 32},  {'.', 9, 69, 32},   {'0', 16, 0, 0},    {'1', 16, 16, 0},
    {'2', 16, 32, 0},   {'3', 16, 48, 0},   {'4', 16, 64, 0},   {'5', 16, 80, 0},
    {'6', 16, 96, 0},   {'7', 16, 112, 0},  {'8', 16, 128, 0},  {'9', 15, 144, 0},
    {':', 9, 164, 32},  {'?', 15, 112, 32}, {'@', 16, 176, 32}, {'A', 15, 160, 0},
    {'B', 16, 176, 0},  {'C', 15, 192, 0},  {'D', 16, 208, 0},  {'E', 16, 224, 0},
    {'F', 16, 240, 0},  {'G', 16, 0, 16},   {'H', 16, 16, 16},  {'I', 9, 36, 16},
    {'J', 15, 48, 16},  {'K', 16, 64, 16},  {'L', 15, 80, 16},  {'M', 16, 96, 16},
    {'N', 16, 112, 16}, {'O', 15, 128, 16}, {'P', 15, 144, 16}, {'Q', 15, 160, 16},
    {'R', 15, 176, 16}, {'S', 16, 192, 16}, {'T', 15, 208, 16}, {'U', 15, 224, 16},
    {'V', 15, 240, 16}, {'W', 16, 0, 32},   {'X', 15, 17, 32},  {'Y', 16, 32, 32},
    {'Z', 16, 48, 32},  {'a', 16, 160, 0},  {'b', 16, 176, 0},  {'c', 15, 192, 0},
    {'d', 16, 208, 0},  {'e', 16, 224, 0},  {'f', 16, 240, 0},  {'g', 16, 0, 16},
    {'h', 16, 16, 16},  {'i', 9, 36, 16},   {'j', 16, 48, 16},  {'k', 16, 64, 16},
    {'l', 15, 80, 16},  {'m', 16, 96, 16},  {'n', 16, 112, 16}, {'o', 16, 128, 16},
    {'p', 15, 144, 16}, {'q', 15, 160, 16}, {'r', 15, 176, 16}, {'s', 16, 192, 16},
    {'t', 15, 208, 16}, {'u', 16, 224, 16}, {'v', 15, 240, 16}, {'w', 16, 0, 32},
    {'x', 16, 16, 32},  {'y', 16, 32, 32},  {'z', 16, 48, 32},  {'{', 16, 128, 32},
    {'}', 47, 0, 48},
}};

// FONT3, capitals only.
constexpr std::array<Glyph, 19> kTableB{{
    {'A', 33, 1, 0},    {'B', 26, 34, 0},   {'C', 25, 60, 0},   {'E', 22, 85, 0},
    {'F', 23, 107, 0},  {'G', 27, 130, 0},  {'H', 28, 157, 0},  {'I', 13, 185, 0},
    {'J', 17, 198, 0},  {'M', 37, 215, 0},  {'N', 27, 0, 34},   {'O', 31, 27, 34},
    {'P', 26, 58, 34},  {'R', 26, 84, 34},  {'S', 23, 110, 34}, {'T', 24, 135, 34},
    {'U', 26, 159, 34}, {'V', 29, 186, 34}, {'W', 40, 215, 34},
}};

const Font kFont1Sheet{"FONT1", kFontSheetWidth, kFontSheetHeight, 16, 16, kTableA};
const Font kFont1YellowSheet{"FONT1YEL", kFontSheetWidth, kFontSheetHeight, 16, 16, kTableA};
const Font kFont1RedSheet{"FONT1RED", kFontSheetWidth, kFontSheetHeight, 16, 16, kTableA};
const Font kFont3Sheet{"FONT3", kFontSheetWidth, kFontSheetHeight, 32, 20, kTableB};

// Any other number returns null: GetFont throws for it, and SelectFont ignores it.
const Font* FontByNumber(int font)
{
    switch (font) {
    case kFont1:
        return &kFont1Sheet;
    case kFont3:
        return &kFont3Sheet;
    case kFont1Red:
        return &kFont1RedSheet;
    case kFont1Yellow:
        return &kFont1YellowSheet;
    default:
        return nullptr;
    }
}

// Linear search; the first glyph with a matching code wins.
const Glyph* LookupGlyph(const Font& font, char ch)
{
    const auto it = std::find_if(font.glyphs.begin(), font.glyphs.end(),
                                 [ch](const Glyph& glyph) { return glyph.code == ch; });
    return it != font.glyphs.end() ? &*it : nullptr;
}

// A character the font lacks is drawn as its first glyph.
const Glyph& FindGlyph(const Font& font, char ch)
{
    const Glyph* glyph = LookupGlyph(font, ch);
    return glyph != nullptr ? *glyph : font.glyphs.front();
}

// Truncation toward zero of a pen step, kept within the 16-bit pen.
std::int16_t Trunc16(double value)
{
    // Clamped to the int16 range before truncation, so a huge step saturates instead of wrapping.
    return static_cast<std::int16_t>(
        static_cast<std::int32_t>(std::clamp(value, -32768.0, 32767.0)));
}

// The advance of a width at the cursor's scale over the layout.
std::int16_t Advance(float width, float scale, float layoutScale)
{
    // Rounds half a texel up before scaling; for example, width 16 at scale 1 over layout scale 2
    // gives (16 + 0.5) * 2 = 33.
    return Trunc16((width * scale + 0.5f) * layoutScale);
}

char Digit(int value)
{
    // Only the last decimal digit is kept, so callers pass a time already divided down to the
    // wanted place. The formatters clamp to zero first.
    return static_cast<char>('0' + value % 10);
}

} // namespace

std::shared_ptr<TextCursor> gTextCursor;
std::vector<std::shared_ptr<Blit>> gTextBlits;
std::int32_t gTextCount = 0;

const Font& GetFont(int font)
{
    const Font* found = FontByNumber(font);
    if (found == nullptr) {
        throw std::out_of_range("No such font");
    }
    return *found;
}

void SelectFont(int font, bool reset_count)
{
    // Each call makes a fresh default cursor, so scale, colour, spacing and pen are all reset. An
    // unknown font keeps the old cursor, but reset_count still applies.
    if (const Font* found = FontByNumber(font)) {
        gTextCursor = std::make_shared<TextCursor>();
        gTextCursor->font = found;
    }
    if (reset_count) {
        gTextCount = 0;
    }
}

std::int32_t NextX(const TextCursor& cursor, std::int32_t x, char ch)
{
    // kMarginPen or a newline returns to the margin. Next, any value of 0 or more is taken as a
    // column, and kNextPen steps one spacing past the pen. Any other value reuses last_x.
    if (x == kMarginPen || ch == '\n') {
        return cursor.margin_x;
    }
    if (x >= 0) {
        return x;
    }
    if (x == kNextPen) {
        return cursor.x + cursor.spacing;
    }
    return cursor.last_x;
}

std::shared_ptr<Blit> LayoutGlyph(TextCursor& cursor, std::int32_t x, std::int32_t y, char ch)
{
    const ScreenLayout& layout = gScreenLayout43;
    const Font& font = *cursor.font;
    const std::int32_t x0 = NextX(cursor, x, ch);
    cursor.x = static_cast<std::int16_t>(x0);
    cursor.last_x = cursor.x;
    const bool newline = ch == '\n';
    const float lineHeight = static_cast<float>(font.line_height) * cursor.scale_y;
    // A newline with an explicit y moves the pen to the line below that y, without layout scaling,
    // and draws nothing.
    if (newline && y >= 0) {
        cursor.y = Trunc16(static_cast<double>(lineHeight) + cursor.line_gap + y + 0.5);
        return nullptr;
    }
    // kNextPen or a newline moves down one scaled line plus the gap. A y that is neither kNextPen
    // nor 0 or more keeps the current line.
    if (y == kNextPen || newline) {
        cursor.y = static_cast<std::int16_t>(
            cursor.y +
            Trunc16((lineHeight + static_cast<float>(cursor.line_gap) + 0.5f) * layout.scale_y));
    } else if (y >= 0) {
        cursor.y = static_cast<std::int16_t>(y);
    }
    if (newline) {
        return nullptr;
    }
    // A space makes no blit; the pen advances by the font's space width.
    if (ch == ' ') {
        cursor.x = static_cast<std::int16_t>(
            x0 + Advance(static_cast<float>(font.space_width), cursor.scale_x, layout.scale_x));
        return nullptr;
    }
    // The blit sits at x0, the pen before it advances. A missing character advances by the first
    // glyph's width.
    std::shared_ptr<Blit> blit = CreateBlit(font.texture, x0, cursor.y, kFindWarn);
    ApplyGlyph(*blit, cursor, ch);
    // kNoTextColour leaves the blit's own colour untouched.
    if (cursor.colour != kNoTextColour) {
        blit->colour = cursor.colour;
        blit->Commit();
    }
    cursor.x =
        static_cast<std::int16_t>(cursor.x + Advance(static_cast<float>(FindGlyph(font, ch).width),
                                                     cursor.scale_x, layout.scale_x));
    return blit;
}

void ApplyGlyph(Blit& blit, const TextCursor& cursor, char ch)
{
    const ScreenLayout& layout = gScreenLayout43;
    const Font& font = *cursor.font;
    const Glyph* found = LookupGlyph(font, ch);
    if (found == nullptr) {
        // The player would read another letter: a screen's text the font cannot draw.
        spdlog::warn("{} has no glyph for '{}'; its first glyph is drawn", font.texture, ch);
    }
    const Glyph& glyph = found != nullptr ? *found : font.glyphs.front();
    // Width rounds half a texel up and height half a texel down, both before the layout scale.
    blit.width = (static_cast<float>(glyph.width) * cursor.scale_x + 0.5f) * layout.scale_x;
    blit.height = (static_cast<float>(font.line_height) * cursor.scale_y - 0.5f) * layout.scale_y;
    blit.src_left = glyph.left;
    blit.src_right = static_cast<float>(glyph.left + glyph.width);
    // Sheet rows count from the bottom: a glyph with top 16 and line height 16 on a 64-high sheet
    // gets src_top 47 and src_bottom 32.
    blit.src_top = static_cast<std::int16_t>(font.sheet_height - glyph.top - 1);
    blit.src_bottom = static_cast<std::int16_t>(font.sheet_height - font.line_height - glyph.top);
    blit.Commit();
}

void SetBlitGlyph(Blit& blit, bool sheet, const TextCursor& cursor, char ch)
{
    blit.SetTexture(cursor.font->texture, sheet);
    ApplyGlyph(blit, cursor, ch);
}

std::vector<std::shared_ptr<Blit>> LayoutText(TextCursor& cursor, std::int32_t x, std::int32_t y,
                                              std::string_view text, std::uint16_t limit)
{
    std::vector<std::shared_ptr<Blit>> entries;
    bool first = true;
    for (const char ch : text) {
        // Only the first character uses the given x and y. The rest continue at kNextPen on the
        // current line, so a newline inside the text still moves down.
        std::shared_ptr<Blit> glyph =
            first ? LayoutGlyph(cursor, x, y, ch) : LayoutGlyph(cursor, kNextPen, kLastPen, ch);
        first = false;
        // Without kAllGlyphs, only the first limit entries are kept (null ones counted), yet every
        // character still moves the pen.
        if ((limit & kAllGlyphs) != 0 || entries.size() < limit) {
            entries.push_back(std::move(glyph));
        }
    }
    return entries;
}

std::vector<std::shared_ptr<Blit>> LayoutCentredText(TextCursor& cursor, std::int32_t x,
                                                     std::int32_t y, std::string_view text,
                                                     std::uint16_t limit)
{
    if (text.empty()) {
        return {};
    }
    // Taken before layout, since NextX does not move the cursor; the extent is how far the pen
    // then travelled.
    const std::int32_t start = NextX(cursor, x, text.front());
    std::vector<std::shared_ptr<Blit>> entries = LayoutText(cursor, x, y, text, limit);
    const std::int32_t extent = cursor.x - start;
    if (extent >= 0) {
        // Example: starting at 320 with the pen ending at 400, the extent is 80, so every glyph
        // shifts left 40, centring the run on 320. A negative extent leaves the text in place.
        const float shift = static_cast<float>(extent / 2);
        for (const std::shared_ptr<Blit>& glyph : entries) {
            if (glyph) {
                glyph->x -= shift;
                glyph->Commit();
            }
        }
    }
    return entries;
}

void DrawText(std::optional<int> x, std::optional<int> y, const char* text, std::int64_t user_word,
              const BlitAnimationFactory& factory, std::int64_t cache_word)
{
    if (!gTextCursor) {
        throw std::logic_error("DrawText before SelectFont");
    }
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
    // The whole string is dropped when it would bring the count to 256 or more: with 250 counted,
    // six characters are refused and five accepted.
    if (n >= kTextLimit - gTextCount) {
        return;
    }
    TextCursor& cursor = *gTextCursor;
    bool mirrored = false;
    // The sign is cleared on the shared cursor itself, so later calls lay out unmirrored unless
    // the scale is negated again. This call flags each glyph as mirrored instead.
    if (cursor.scale_x < 0.0f) {
        cursor.scale_x = -cursor.scale_x;
        mirrored = true;
    }
    const ScreenLayout& layout = gScreenLayout43;
    const auto centreX = static_cast<std::int32_t>(layout.centre_x);
    std::vector<std::shared_ptr<Blit>> entries;
    // Both given: left-aligned at x, y. Only y: centred on the screen's centre x. Neither: centred
    // on the screen, with the line's top half a line height above the centre.
    if (x && y) {
        entries = LayoutText(cursor, *x, *y, text, kAllGlyphs);
    } else if (y) {
        entries = LayoutCentredText(cursor, centreX, *y, text, kAllGlyphs);
    } else if (x) {
        // Never asked for by the screens: left-aligned on the current line.
        entries = LayoutText(cursor, *x, kLastPen, text, kAllGlyphs);
    } else {
        const auto centreY = static_cast<std::int32_t>(
            layout.centre_y - static_cast<float>(cursor.font->line_height / 2) * layout.scale_y);
        entries = LayoutCentredText(cursor, centreX, centreY, text, kAllGlyphs);
    }
    for (const std::shared_ptr<Blit>& glyph : entries) {
        // Null entries are kept so the list follows the laid-out characters; ClearText skips them.
        gTextBlits.push_back(glyph);
        if (!glyph) {
            continue;
        }
        glyph->user_word = user_word;
        glyph->cache_word = cache_word;
        if (factory) {
            // Each glyph gets its own animation, begun at once.
            glyph->animation = factory();
            if (glyph->animation) {
                glyph->animation->Begin(*glyph);
            }
        }
        glyph->mirror = mirrored ? 1 : 0;
        glyph->Commit();
    }
    gTextCount += n;
}

void ClearText()
{
    while (!gTextBlits.empty()) {
        if (gTextBlits.back()) {
            RemoveBlit(gTextBlits.back());
        }
        gTextBlits.pop_back();
    }
    gTextCount = 0;
}

int FormatTime(int value, char* out, char format)
{
    // Negative times format as zero. 'c' writes three digits, capped at 999, with no terminator.
    // The other formats write a terminated string and return its length without the terminator.
    const int v = std::max(value, 0);
    switch (format) {
    case 'c': {
        const int c = std::min(v, 999);
        out[0] = Digit(c / 100);
        out[1] = Digit(c / 10);
        out[2] = Digit(c);
        return 3;
    }
    case 'f': {
        constexpr int kCap = 6000000;
        const char* capped = "99:59.99";
        // Example: 83456 ms gives 01:23.45. From 6000000 ms on, 99:59.99 is copied together with
        // its terminator.
        if (v >= kCap) {
            std::memcpy(out, capped, 9);
            return 8;
        }
        const char text[] = {Digit(v / 600000),
                             Digit(v / 60000),
                             ':',
                             Digit(v / 1000 % 60 / 10),
                             Digit(v / 1000 % 60),
                             '.',
                             Digit(v / 100),
                             Digit(v / 10),
                             '\0'};
        std::memcpy(out, text, sizeof text);
        return 8;
    }
    case 'h': {
        constexpr int kCap = 600000;
        // With one minute digit, ten minutes or more are written as 9:99.99.
        if (v >= kCap) {
            std::memcpy(out, "9:99.99", 8);
            return 7;
        }
        const char text[] = {Digit(v / 60000 % 60), ':', Digit(v / 1000 % 60 / 10),
                             Digit(v / 1000 % 60),  '.', Digit(v / 100),
                             Digit(v / 10),         '\0'};
        std::memcpy(out, text, sizeof text);
        return 7;
    }
    case 's': {
        // M:SS; for example, 83456 ms gives 1:23.
        const char text[] = {Digit(v / 60000), ':', Digit(v / 1000 % 60 / 10), Digit(v / 1000 % 60),
                             '\0'};
        std::memcpy(out, text, sizeof text);
        return 4;
    }
    default:
        return 0;
    }
}

int FormatTimeDigits(int value, std::uint8_t* digits, char format)
{
    // Writes digit values 0..9 with no separators. Only 'c', 'h' and 's' are handled; any other
    // format, 'f' included, writes nothing and returns 0. Here 'h' has no cap.
    const int v = std::max(value, 0);
    const auto d = [](int n) {
        return static_cast<std::uint8_t>(n % 10);
    };
    switch (format) {
    case 'c': {
        const int c = std::min(v, 999);
        digits[0] = d(c / 100);
        digits[1] = d(c / 10);
        digits[2] = d(c);
        return 3;
    }
    case 'h':
        digits[0] = d(v / 60000);
        digits[1] = d(v / 1000 % 60 / 10);
        digits[2] = d(v / 1000 % 60);
        digits[3] = d(v / 100);
        digits[4] = d(v / 10);
        return 5;
    case 's':
        digits[0] = d(v / 60000);
        digits[1] = d(v / 1000 % 60 / 10);
        digits[2] = d(v / 1000 % 60);
        return 3;
    default:
        return 0;
    }
}

void ResetText()
{
    // Unlike ClearText, the blits are forgotten without RemoveBlit. The cursor is dropped, so
    // DrawText throws until SelectFont runs again.
    gTextCursor.reset();
    gTextBlits.clear();
    gTextCount = 0;
}

} // namespace cvn
