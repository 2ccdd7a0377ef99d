// The shared screen animations: pulse fade, wheel and pedal frames, prompts,
// countdown digits and texture lists.
#include "game/frontend/kit/ScreenAnimations.h"
#include "FrontendHarness.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/SelectFlags.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace cvn {
namespace {

class ScreenAnimationsTest : public testing::Test
{
protected:
    // Remaining time r on the game timer.
    static void Remaining(std::int32_t r) { SetTimer(r); }

    test::FrontendHarness harness;
};

TEST_F(ScreenAnimationsTest, PulseValues)
{
    struct Case
    {
        std::int32_t r;
        std::uint8_t pulse, inverted;
    };
    // The cases fit a triangle of period 1024. For m = r mod 1024, the pulse is m/2 below 512 and
    // (1023 − m)/2 from 512. For r = 1999, m = 975, so the pulse is 24 and the inverted value is
    // 255 − 24 = 231.
    for (const Case c : {Case{0, 0, 255}, Case{510, 255, 0}, Case{1023, 0, 255}, Case{1536, 255, 0},
                         Case{1999, 24, 231}}) {
        EXPECT_EQ(PulseFade(c.r), c.pulse) << c.r;
        EXPECT_EQ(InvertedPulseFade(c.r), c.inverted) << c.r;
    }
    const BlitPtr glyph = CreateBlit("FONT1", 0, 0, 1);
    // At 510 the pulse peaks at 255, and the blink animation writes that pulse into the blit's
    // fade and returns true.
    BlinkBlitAnimation blink;
    Remaining(510);
    EXPECT_TRUE(blink.Animate(*glyph));
    EXPECT_EQ(glyph->fade, 255);
}

TEST_F(ScreenAnimationsTest, WheelFramesAndHiding)
{
    const BlitPtr wheel = CreateBlit("SHEET64", 0, 0, 1);
    WheelBlitAnimation animation;
    std::vector<float> lefts;
    for (int q = 0; q < 10; ++q) {
        // Steps of 128 from offset 5 walk the wheel frames. Dividing src_left by the 64-wide cell
        // gives frames 0, 1, 2, 3, back to 0, and then 0 from the seventh step on.
        Remaining(q * 128 + 5);
        animation.Animate(*wheel);
        lefts.push_back(wheel->src_left / 64.0f);
    }
    EXPECT_EQ(lefts, (std::vector<float>{0, 1, 2, 3, 2, 1, 0, 0, 0, 0}));
    // In track select with a track already chosen, the wheel is hidden.
    SetGameMode(kModeTrackSelect);
    gTrackChosen = 1;
    animation.Animate(*wheel);
    EXPECT_EQ(wheel->hidden, 1);
    SetGameMode(kModeCarSelect); // car select hides it only once the transmission is chosen
    animation.Animate(*wheel);
    // The animation rewrites hidden on every call, so the flag set in track select is cleared
    // again.
    EXPECT_EQ(wheel->hidden, 0);
}

TEST_F(ScreenAnimationsTest, PromptsTakeTheJapaneseVariant)
{
    const BlitPtr prompt = CreateBlit("TURNCHOOSE", 0, 0, 1);
    // user_word 1 chooses the select prompt rather than the blit's own texture.
    prompt->user_word = 1;
    InstructionalTextBlitAnimation animation;
    Remaining(0x3fc);
    animation.Animate(*prompt);
    EXPECT_EQ(prompt->texture, "PRESSSELECT");
    EXPECT_EQ(prompt->fade, 0xff);
    // The same prompt with Japanese chosen takes the J-prefixed texture name.
    gLanguage = kLanguageJapanese;
    animation.Animate(*prompt);
    EXPECT_EQ(prompt->texture, "JPRESSSELECT");
}

TEST_F(ScreenAnimationsTest, TimerDigits)
{
    const BlitPtr tens = CreateBlit("DIGIT6", 0, 0, 1);
    const BlitPtr units = CreateBlit("DIGIT6", 0, 0, 1);
    tens->user_word = 0x2060;
    // The two digits differ only in their low bit. In both, the digit shown ends up in bits 4..7
    // of cache_word.
    units->user_word = 0x2061;
    TimerBlitAnimation animation;
    // 15999 is 15 whole seconds, so the tens digit shows 1 and the units digit shows 5.
    Remaining(15999);
    animation.Animate(*tens);
    animation.Animate(*units);
    EXPECT_EQ((tens->cache_word >> 4) & 0xf, 1);
    EXPECT_EQ((units->cache_word >> 4) & 0xf, 5);
    EXPECT_EQ(tens->hidden, 0);
    // The last six seconds blink on bit 8; under 250 ms it is gone.
    Remaining(0x1500); // 5376 ms, bit 8 set
    animation.Animate(*units);
    EXPECT_EQ(units->hidden, 1);
    Remaining(0x1400); // 5120 ms, bit 8 clear
    animation.Animate(*units);
    EXPECT_EQ(units->hidden, 0);
    // Below 250 the digit is hidden whatever bit 8 holds.
    Remaining(249);
    animation.Animate(*units);
    EXPECT_EQ(units->hidden, 1);
    // Rule 4: shown only in tournament play.
    units->user_word = 0x4061;
    // A rule-4 digit stays hidden at 9000 until the local slot's node joins the tournament.
    Remaining(9000);
    animation.Animate(*units);
    EXPECT_EQ(units->hidden, 1);
    SetNodeTournament(gLocalSlot, true);
    animation.Animate(*units);
    EXPECT_EQ(units->hidden, 0);
}

TEST_F(ScreenAnimationsTest, TextureByIndex)
{
    constexpr std::array<std::string_view, 3> kThree{"COUNTDOWN1", "COUNTDOWN2", "COUNTDOWN3"};
    constexpr std::array<std::string_view, 2> kTwo{"COUNTDOWN1", "COUNTDOWN2"};
    const BlitPtr picture = CreateBlit("BLACK2", 0, 0, 1);
    SetBlitTextureByIndex(*picture, 5, kThree);
    EXPECT_EQ(picture->texture, "COUNTDOWN3") << "at or past the end: the last";
    // The index is stored as given in user_word, even though the texture is clamped to the last
    // entry.
    EXPECT_EQ(picture->user_word, 5);
    SetBlitTextureByIndex(*picture, -1, kThree);
    EXPECT_EQ(picture->texture, "COUNTDOWN1") << "negative: the first";
    picture->texture = "BLACK2";
    // The changed variant compares the index with the one stored by the last call, −1, not with
    // the texture. So the hand-set BLACK2 stays.
    SetBlitTextureByIndexChanged(*picture, -1, kTwo);
    EXPECT_EQ(picture->texture, "BLACK2") << "same index: unchanged";
    SetBlitTextureByIndexChanged(*picture, 1, kTwo);
    EXPECT_EQ(picture->texture, "COUNTDOWN2");
}

} // namespace
} // namespace cvn
