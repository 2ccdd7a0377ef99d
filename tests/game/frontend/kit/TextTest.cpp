// Fonts, text layout, the time formatters and the digit sheets.
#include "game/frontend/kit/Text.h"
#include "FrontendHarness.h"
#include "game/frontend/kit/DigitSheets.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cvn {
namespace {

class TextTest : public testing::Test
{
protected:
    test::FrontendHarness harness;
};

TEST_F(TextTest, OneGlyphOfFont1)
{
    // Scale 1.875 is applied to a glyph cell of 15 + 0.5 wide and 16 − 0.5 high.
    SelectFont(kFont1, true);
    DrawText(100, 50, "A");
    ASSERT_EQ(gTextBlits.size(), 1u);
    const Blit& a = *gTextBlits[0];
    EXPECT_EQ(a.texture, "FONT1");
    EXPECT_FLOAT_EQ(a.width, 29.0625f);  // (15 + 0.5) x 1.875
    EXPECT_FLOAT_EQ(a.height, 29.0625f); // (16 - 0.5) x 1.875
    // src_top is numerically above src_bottom. The source rows are 48..63 and the columns are
    // 160..175.
    EXPECT_EQ(a.src_top, 63.0f);
    EXPECT_EQ(a.src_bottom, 48.0f);
    EXPECT_EQ(a.src_left, 160.0f);
    EXPECT_EQ(a.src_right, 175.0f);
    EXPECT_EQ(a.x, 100.0f);
    EXPECT_EQ(a.y, 50.0f);
    // The cursor advances by the truncated width: 100 + trunc(29.0625) = 129.
    EXPECT_EQ(gTextCursor->x, 100 + 29);
}

TEST_F(TextTest, SpacesAndUnknownCharacters)
{
    SelectFont(kFont3, true);
    DrawText(0, 0, "TO JOIN");
    ASSERT_EQ(gTextBlits.size(), 7u);
    // Each character gets an entry in gTextBlits, and the count includes the space, but a space's
    // entry holds no blit.
    EXPECT_FALSE(gTextBlits[2]) << "a space is an empty entry";
    EXPECT_EQ(gTextCount, 7);
    // FONT3 has no "Z": drawn with its first glyph, "A".
    DrawText(0, 0, "Z");
    EXPECT_EQ(gTextBlits.back()->src_left, 1.0f);
    // Only the six letters of "TO JOIN" and the "Z" made blits: 6 + 1 = 7.
    EXPECT_EQ(GetBlitList().size(), 7u);
}

TEST_F(TextTest, AtMost255CharactersBetweenResets)
{
    SelectFont(kFont1, true);
    gTextCount = 250;
    // 250 + 6 would exceed 255, so the whole text is dropped and the count stays. Nothing is drawn
    // partly.
    DrawText(0, 0, "ABCDEF");
    EXPECT_TRUE(gTextBlits.empty());
    EXPECT_EQ(gTextCount, 250);
    // 250 + 5 reaches exactly 255, which is still allowed.
    DrawText(0, 0, "ABCDE");
    EXPECT_EQ(gTextBlits.size(), 5u);
    EXPECT_EQ(gTextCount, 255);
    SelectFont(99, true); // no such font: the cursor stays, the count resets
    EXPECT_EQ(gTextCursor->font->texture, "FONT1");
    EXPECT_EQ(gTextCount, 0);
}

TEST_F(TextTest, CentredOnTheScreen)
{
    SelectFont(kFont1, true);
    DrawText(std::nullopt, 100, "HELLO");
    float left = 1e9f;
    float right = -1e9f;
    for (const auto& glyph : gTextBlits) {
        left = std::min(left, glyph->x);
        right = std::max(right, glyph->x + glyph->width);
        EXPECT_EQ(glyph->y, 100.0f);
    }
    // The middle of the text's left and right edges must fall within 1.5 of x 640.
    EXPECT_NEAR((left + right) / 2.0f, 640.0f, 1.5f);
    // Both absent: centred on the screen's height by the font's line height.
    ClearText();
    DrawText(std::nullopt, std::nullopt, "HI");
    // The text is centred by half the font's 16-unit line height at scale 1.875: trunc(360 − 15) =
    // 345.
    EXPECT_EQ(gTextBlits.front()->y, static_cast<float>(static_cast<int>(360.0f - 8.0f * 1.875f)));
}

TEST_F(TextTest, NewlinesAndMirroring)
{
    SelectFont(kFont1, true);
    TextCursor& cursor = *gTextCursor;
    // A newline at a given y: trunc(16 + 100 + 0.5) with nothing drawn.
    EXPECT_FALSE(LayoutGlyph(cursor, 0, 100, '\n'));
    EXPECT_EQ(cursor.y, 116);
    // Within a text: the next line at the margin, one scaled line lower.
    const auto glyphs = LayoutText(cursor, 40, 200, "A\nB", kAllGlyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    // The line after a newline starts at x 0, not at the text's starting x of 40.
    EXPECT_EQ(glyphs[2]->x, 0.0f);
    EXPECT_EQ(glyphs[2]->y, 200.0f + 30.0f); // trunc((16 + 0.5) x 1.875)
    // Only glyphs: the limit counts entries.
    EXPECT_EQ(LayoutText(cursor, 0, 0, "ABCDEFGHIJ", 9).size(), 9u);

    cursor.scale_x = -1.0f;
    DrawText(0, 300, "AB");
    DrawText(0, 340, "AB");
    EXPECT_EQ(gTextBlits[0]->mirror, 1);
    EXPECT_EQ(gTextBlits[1]->mirror, 1);
    // A negative scale_x mirrors only the glyphs of the next DrawText call, and then scale_x is
    // reset to 1.
    EXPECT_EQ(gTextBlits[2]->mirror, 0) << "one text only";
    EXPECT_EQ(cursor.scale_x, 1.0f);
}

TEST_F(TextTest, AnimatedGlyphsAndClearing)
{
    // Without a selected font, DrawText throws instead of drawing.
    EXPECT_THROW(DrawText(0, 0, "A"), std::logic_error) << "no font selected";
    SelectFont(kFont1Yellow, true);
    gTextCursor->colour = 0x1234;
    // The extra arguments 5 and 9 go into each glyph's user_word and cache_word, and the colour
    // comes from the cursor.
    DrawText(0, 0, "AB", 5, {}, 9);
    EXPECT_EQ(gTextBlits[0]->user_word, 5);
    EXPECT_EQ(gTextBlits[0]->cache_word, 9);
    EXPECT_EQ(gTextBlits[0]->colour, 0x1234);
    EXPECT_EQ(gTextBlits[0]->texture, "FONT1YEL");
    ClearBlits();
    // Clearing text after the blits are already gone still empties gTextBlits and resets the
    // count.
    ClearText(); // the glyphs are gone from the list already: nothing to do
    EXPECT_TRUE(gTextBlits.empty());
    EXPECT_EQ(gTextCount, 0);
    DrawText(0, 0, "XY");
    ClearText();
    EXPECT_TRUE(GetBlitList().empty());
}

TEST_F(TextTest, FormatTime)
{
    struct Case
    {
        int value;
        char format;
        const char* text;
        int length;
    };
    // 'h' and 'f' show all nines once past their range, and 's' shows 0:00 for negatives. 754321
    // is 754 s, which is 12:34, and 's' keeps only the 2 of the minutes.
    const Case cases[] = {
        {600000, 'h', "9:99.99", 7},   {599999, 'h', "9:59.99", 7}, {-5, 's', "0:00", 4},
        {6000000, 'f', "99:59.99", 8}, {61234, 'f', "01:01.23", 8}, {5999999, 'f', "99:59.99", 8},
        {754321, 's', "2:34", 4},      {0, 'h', "0:00.00", 7},
    };
    for (const Case& c : cases) {
        char out[16];
        // Filling with '#' shows whether a terminating zero was written and where output stops.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(FormatTime(c.value, out, c.format), c.length) << c.text;
        EXPECT_STREQ(out, c.text);
    }
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(FormatTime(1234, out, 'c'), 3);
    EXPECT_EQ(std::string(out, 4), "999#") << "no terminating zero";
    // An unknown format returns 0, and out[0] still holds the '9' from the previous call.
    EXPECT_EQ(FormatTime(1234, out, 'x'), 0);
    EXPECT_EQ(out[0], '9');

    std::uint8_t digits[6] = {};
    // 83456 is 1:23.45, written as the five digit values 1, 2, 3, 4, 5 with no separators.
    EXPECT_EQ(FormatTimeDigits(83456, digits, 'h'), 5);
    EXPECT_EQ((std::vector<int>(digits, digits + 5)), (std::vector<int>{1, 2, 3, 4, 5}));
    // 'c' gives three digits, so 45 becomes 0, 4, 5, while 1234 above was capped at 999.
    EXPECT_EQ(FormatTimeDigits(45, digits, 'c'), 3);
    EXPECT_EQ((std::vector<int>(digits, digits + 3)), (std::vector<int>{0, 4, 5}));
    EXPECT_EQ(FormatTimeDigits(45, digits, 'q'), 0);
}

TEST_F(TextTest, DigitSheets)
{
    const BlitPtr digit = CreateBlit("BLACK2", 0, 0, 1);
    // The sheet number sits in bits 4..7 of user_word.
    digit->user_word = 6 << 4;
    EXPECT_TRUE(SetBlitDigit(*digit, 5));
    EXPECT_EQ(digit->texture, "DIGIT6");
    // cache_word's low byte holds the digit in its high nibble and the sheet in its low nibble:
    // 0x56 means digit 5 on sheet 6.
    EXPECT_EQ(digit->cache_word & 0xff, 0x56);
    EXPECT_EQ(digit->user_word & 0x100, 0x100);
    EXPECT_EQ(digit->src_left, 5 * 32.0f);
    // The same value again changes nothing.
    digit->src_left = -7.0f;
    // The same digit again returns true without touching the source rectangle, as the hand-set −7
    // shows.
    EXPECT_TRUE(SetBlitDigit(*digit, 5));
    EXPECT_EQ(digit->src_left, -7.0f);
    // 7 then 8 shows cell 8 (in the second row: eight cells of 32 a row).
    EXPECT_TRUE(SetBlitDigit(*digit, 7));
    EXPECT_TRUE(SetBlitDigit(*digit, 8));
    EXPECT_EQ(digit->src_left, 0.0f);
    // Eight cells fit in a row, so cell 8 starts the second row at src_left 0. The 38-high cells
    // give src_top 128 − 38 − 1 = 89.
    EXPECT_EQ(digit->src_top, 128.0f - 38.0f - 1.0f);

    // Sheet numbers 10-15 read past the ten sheets: refused.
    digit->user_word = 12 << 4;
    EXPECT_FALSE(SetBlitDigit(*digit, 1));
    // A blit of another sheet is not this sheet's.
    digit->user_word = 2 << 4;
    // ShowDigit refuses a blit whose user_word names sheet 2 when it is given sheet 6.
    EXPECT_FALSE(ShowDigit(GetDigitSheet(6), *digit, 1));
}

TEST(DigitSheetsMissing, AnUnloadedSheetLeavesThePicture)
{
    test::FrontendHarness::Options options;
    // DIGIT2 is left out of the harness's data, so sheet 2 resolves to no handle while sheet 3
    // still resolves.
    options.missing = {"DIGIT2"};
    test::FrontendHarness harness(options);
    ResolveDigitSheets();
    EXPECT_EQ(GetDigitSheet(2).handle, kNoObjectHandle);
    EXPECT_NE(GetDigitSheet(3).handle, kNoObjectHandle);
    const BlitPtr digit = CreateBlit("BLACK2", 0, 0, 1);
    digit->user_word = 2 << 4;
    // On the unloaded sheet, SetBlitDigit still reports true but leaves the texture as BLACK2 and
    // src_left at −1.
    EXPECT_TRUE(SetBlitDigit(*digit, 4));
    EXPECT_EQ(digit->texture, "BLACK2");
    EXPECT_EQ(digit->src_left, -1.0f);
}

} // namespace
} // namespace cvn
