/*
 * Tests PollFrameEvents, which drains SDL's event queue into a FrameEventHandler and returns false
 * when the main loop should end. Also tests ToggledDisplayMode. RecordingHandler records the type
 * of each forwarded event and each full-screen switch, and it can report the quit control as held
 * once a chosen event type has been forwarded. The fixture starts only SDL's events subsystem and
 * flushes the queue, so each test sees just the events it pushes.
 */
#include "app/FrameEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

class RecordingHandler final : public FrameEventHandler
{
public:
    void SwitchFullScreen() override { ++switches; }
    void Forward(SDL_Event& event) override
    {
        forwarded.push_back(event.type);
        // With the default 0 (SDL_FIRSTEVENT, which is never a real event type), the quit control
        // is never reported as held.
        if (event.type == quitAfterType) {
            quitHeld = true;
        }
    }
    bool QuitHeld() override { return quitHeld; }

    int switches = 0;
    std::vector<uint32_t> forwarded;
    uint32_t quitAfterType = 0;
    bool quitHeld = false;
};

class FrameEventsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // This removes events queued by the subsystem's start or by an earlier test, which would
        // otherwise show up in `forwarded`.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    static void PushKey(SDL_Keycode key, uint16_t mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
    static void Push(uint32_t type)
    {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
};

TEST_F(FrameEventsTest, EscapeAndQuitEndTheLoopAfterTheRemainingEvents)
{
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type and fit in a single initializer list.
    for (auto push : {+[] { PushKey(SDLK_ESCAPE); },
                      +[] {
                          Push(SDL_QUIT);
                      }}) {
        RecordingHandler handler;
        push();
        Push(SDL_MOUSEMOTION);
        // The escape or quit event is not forwarded and makes the poll return false, but only
        // after the later mouse motion has still been forwarded.
        EXPECT_FALSE(PollFrameEvents(handler));
        EXPECT_EQ(handler.forwarded, std::vector<uint32_t>{SDL_MOUSEMOTION})
            << "the rest of the frame's events are still handled";
    }
}

TEST_F(FrameEventsTest, OtherEventsGoToTheInputDevices)
{
    RecordingHandler handler;
    PushKey(SDLK_a);
    PushKey(SDLK_RETURN);
    Push(SDL_MOUSEBUTTONDOWN);
    EXPECT_TRUE(PollFrameEvents(handler));
    EXPECT_EQ(handler.forwarded,
              (std::vector<uint32_t>{SDL_KEYDOWN, SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN}));
    EXPECT_EQ(handler.switches, 0);
}

TEST_F(FrameEventsTest, QuitControlHeldEndsTheLoopOnAnyEvent)
{
    RecordingHandler handler;
    handler.quitAfterType = SDL_MOUSEMOTION;
    Push(SDL_MOUSEMOTION);
    // The mouse motion is forwarded, the handler then reports quit as held, and that alone ends
    // the loop.
    EXPECT_FALSE(PollFrameEvents(handler));
}

TEST_F(FrameEventsTest, AltReturnSwitchesEveryTimeIncludingRepeats)
{
    RecordingHandler handler;
    // Left Alt, right Alt as a key repeat, and Alt with Shift: any Alt bit counts, repeats are not
    // filtered, and none of the three is forwarded.
    PushKey(SDLK_RETURN, KMOD_LALT);
    PushKey(SDLK_RETURN, KMOD_RALT, true);
    PushKey(SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT);
    EXPECT_TRUE(PollFrameEvents(handler));
    EXPECT_EQ(handler.switches, 3);
    EXPECT_TRUE(handler.forwarded.empty());
}

TEST(FrameEvents, ToggledDisplayModes)
{
    // Both windowed modes go to full-screen windowed, and both full-screen modes go back to
    // windowed.
    EXPECT_EQ(ToggledDisplayMode(DisplayModeWindowed), DisplayModeFullScreenWindowed);
    EXPECT_EQ(ToggledDisplayMode(DisplayModeWindowedMaximized), DisplayModeFullScreenWindowed);
    EXPECT_EQ(ToggledDisplayMode(DisplayModeFullScreen), DisplayModeWindowed);
    EXPECT_EQ(ToggledDisplayMode(DisplayModeFullScreenWindowed), DisplayModeWindowed);
}

} // namespace
} // namespace cvn
