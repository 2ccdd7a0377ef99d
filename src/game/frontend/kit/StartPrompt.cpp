/*
 * Builds and animates the start prompt. ShowStartPrompt selects FONT3, creates the prompt chain
 * from PromptLayout, stores the placement mode in the chain head's user word and appends the chain
 * to the page. The TOURNAMENT word goes through DrawText into the shared text list instead. The
 * START and JOINNOW animations hide in a real race and other states, place their blit once (marked
 * by bit 0x10 of the user word), then pulse their fade on the timer.
 */
#include "game/frontend/kit/StartPrompt.h"

#include "audio/SoundCommands.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/link/LinkNodeStatus.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"
#include "scene/ObjectLoaderRegistry.h"

#include <cmath>
#include <vector>

namespace cvn {

std::shared_ptr<Blit> gStartPromptChain;

namespace {

constexpr std::int64_t kPlacedBit = 0x10;
constexpr std::int16_t kPromptMessage = 3;
constexpr float kTournamentWordY = 100.0f;

// A race, its start or its countdown, but not the attract race.
bool RealRaceMode()
{
    return (gGameMode == kModeRace || gGameMode == kModeRaceStart ||
            gGameMode == kModeRaceCountdown) &&
           gDemoRace == 0;
}

} // namespace

// The last field is the user word: 0x1060 is timer rule 1 with the tens digit, and 0x1061 the same
// rule with the units.
std::vector<BlitDescriptor> PromptLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    return {
        {kStartTexture, PlaceX(l, l.left, 0), PlaceY(l, l.top, 0), 0,
         MakeFactory<StartBlitAnimation>(), 0},
        {"JOINNOW", PlaceX(l, l.centre_x, -128), PlaceY(l, l.centre_y, -40), 0,
         MakeFactory<JoinBlitAnimation>(), 0},
        {"DIGIT6", PlaceX(l, l.left, 218), PlaceY(l, l.top, 242), 0,
         MakeFactory<TimerBlitAnimation>(), 0x1060},
        {"DIGIT6", PlaceX(l, l.left, 258), PlaceY(l, l.top, 242), 0,
         MakeFactory<TimerBlitAnimation>(), 0x1061},
    };
}

void ShowStartPrompt(std::shared_ptr<Blit>& page, std::uint8_t mode, bool reset_text)
{
    // SelectFont replaces the shared text cursor, so earlier cursor settings are lost; reset_text
    // also restarts the text budget.
    SelectFont(kFont3, reset_text);
    gStartPromptChain = CreateBlitChain(PromptLayout());
    if (gStartPromptChain) {
        gStartPromptChain->user_word = mode;
    }
    gHudMessageId = kPromptMessage;
    if (IsTournamentMode()) {
        const ScreenLayout& l = gScreenLayout43;
        // With x left empty, the word is centred across the screen at this height.
        DrawText(std::nullopt, static_cast<int>(l.centre_y - kTournamentWordY * l.scale_y),
                 "TOURNAMENT", 0, MakeFactory<BlinkBlitAnimation>());
    }
    if (page && gStartPromptChain) {
        page->AppendToChain(gStartPromptChain);
    }
}

void ResetStartPrompt()
{
    gStartPromptChain.reset();
}

bool StartBlitAnimation::Animate(Blit& blit)
{
    // Attract phases 7 and 16 hide the picture, just as a real race does.
    if (RealRaceMode() || IsControlledTournament() || gAttractPhase == 7 || gAttractPhase == 16) {
        blit.SetHidden(true);
        return true;
    }
    blit.SetHidden(false);
    // Placement runs once. The mode is the low nibble: kPromptTableMode goes to the lower right,
    // and every other mode to the lower centre.
    if ((blit.user_word & kPlacedBit) == 0) {
        const ScreenLayout& l = gScreenLayout43;
        if ((blit.user_word & 0xf) == kPromptTableMode) {
            blit.x = l.safe_right - 136.0f * l.scale_x;
            blit.y = l.safe_bottom - 84.0f * l.scale_y;
        } else {
            blit.x = l.centre_x - 55.0f * l.scale_x;
            blit.y = l.safe_bottom - 85.0f * l.scale_y;
        }
        blit.user_word |= kPlacedBit;
        blit.Commit();
    }
    blit.SetTexture(gLanguage == kLanguageJapanese ? kJapaneseStartTexture : kStartTexture, false);
    blit.fade = PulseFade(GetTimerRemaining());
    blit.Commit();
    return true;
}

bool JoinBlitAnimation::Animate(Blit& blit)
{
    // Refreshed every frame, before the visibility test reads gAnyNodeReady.
    UpdateAnyNodeReady();
    bool shown = false;
    if (IsControlledTournament()) {
        shown = gAttractWaitPage != 0;
    } else {
        shown = gAnyNodeReady != 0 && !RealRaceMode();
    }
    if (!shown) {
        // While the prompt is hidden, a pending voice reset is consumed by sending one reset-all
        // command.
        if (gVoiceResetPending != 0) {
            gVoiceResetPending = 0;
            SendSoundCommand(kSoundResetAll);
        }
        blit.SetHidden(true);
        return true;
    }
    blit.SetHidden(false);
    CheckLinkedTrackChoices();
    if ((blit.user_word & kPlacedBit) == 0) {
        if (gLanguage == kLanguageJapanese &&
            FindLoadedTexture(kJapaneseJoinTexture, kFindWarn) != nullptr) {
            blit.SetTexture(kJapaneseJoinTexture, true);
        }
        const ScreenLayout& l = gScreenLayout43;
        BlitTextureSize size{};
        // The blit is drawn at twice the texture size and centred: x is the centre less one scaled
        // texture width. If the size is not found, the blit is still marked placed and keeps its
        // size.
        if (FindBlitTextureSize(blit.handle, size)) {
            blit.width = 2.0f * size.width * l.scale_x;
            blit.height = 2.0f * size.height * l.scale_y;
            blit.x = l.centre_x - size.width * l.scale_x;
        }
        blit.user_word |= kPlacedBit;
    }
    blit.fade = PulseFade(GetTimerRemaining());
    blit.Commit();
    return true;
}

} // namespace cvn
