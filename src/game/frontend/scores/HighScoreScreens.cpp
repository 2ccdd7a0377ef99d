/*
 * Builds and runs two front-end pages: a track's high score table and the name entry page. Each
 * page is a blit chain made from a descriptor list (title, icons, place digits, panels, arrows),
 * plus text drawn through the Text kit, and hiding a page removes both with ClearText and
 * RemoveBlit on the chain head. Name entry shares globals with its animations: UpdateNameEntry,
 * called per frame, moves a wheel cursor over NameStrip, slides the visible window and edits or
 * finishes the name, while the letter and arrow animations read that state to draw. Score texts
 * and row icons fly in through WobbleBegin and WobbleStep, which pack start and end points into
 * each blit's user and cache words.
 */
#include "game/frontend/scores/HighScoreScreens.h"

#include "audio/SoundCommands.h"
#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/InputAction.h"
#include "game/frontend/attract/Attract.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/ScreenAnimations.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/kit/Text.h"
#include "game/frontend/scores/HighScores.h"
#include "game/race/records/RaceState.h"
#include "input/CabinetInputs.h"
#include "input/WheelPosition.h"
#include "scene/Fog.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureBanks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace cvn {

// Head of the table page's chain; while set, a second show is ignored, and a hide only acts when
// it is set.
std::shared_ptr<Blit> gTablePageHead;
// Head of the name entry chain, with the same show and hide rule as the table page.
std::shared_ptr<Blit> gNameEntryPageHead;
// The selectable characters, indexed by gNameCursor and by each letter blit's user word; EditName
// copies the character under the cursor into the name.
const std::string NameStrip = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.{}";

// The typed name, re-terminated by EditName after every edit and zeroed when entry starts and when
// it finishes.
char gEnteredName[9] = {};
std::int16_t gEnteredNameLength = 0;
// Letters that still restart the letter timer. It starts at 6, each appended letter lowers it to
// no less than 0, and deletes leave it unchanged.
std::int16_t gNameLetterBudget = 0;
// Strip index under the wheel, clamped to 0..kStripEnd at the end of every MoveWheelCursor.
std::int16_t gNameCursor = 0;
// First and last strip index in the visible window; letters outside it are hidden, and
// UpdateNameEntry moves the window by one per call towards the cursor.
std::int16_t gStripFirst = 0;
std::int16_t gStripLast = 0;
// Pixel step added to every letter blit this frame; gStripLastStep keeps the previous frame's step
// so the change can be damped.
std::int16_t gStripStep = 0;
std::int16_t gStripLastStep = 0;
// The wheel zone seen on the previous call: 0 is the left end, 10 the right end, 1..9 between.
std::int16_t gWheelZone = 0;
// Clock time of the last auto-repeat step and the delay before the next one, used only while the
// wheel stays in an end zone.
std::int32_t gRepeatTime = 0;
std::int32_t gRepeatDelay = 0;
// Set while the wheel is held in an end zone: the arrows blink, no letter counts as selected, and
// pedal and abort are not polled.
std::uint8_t gAtLeftEnd = 0;
std::uint8_t gAtRightEnd = 0;
// Set by the first UpdateNameEntry after entry starts, so the default name is loaded only once.
std::uint8_t gNameEntryStarted = 0;
// Glyph blits of the typed name; DrawEnteredName pads the list to at least kHighScoreNameSize
// entries, empty ones staying null.
std::vector<std::shared_ptr<Blit>> gNameGlyphs(kHighScoreNameSize);

namespace {

// Attract phases that show a table, each paired with its track; AttractTableTrack returns -1 for
// any other phase.
constexpr std::int32_t kTablePhaseTracks[][2] = {{1, 0},  {3, 1},  {5, 2}, {11, 3},
                                                 {13, 4}, {15, 5}, {19, 6}};
constexpr std::int32_t kScorePageFogMode = 4;
constexpr std::int32_t kTableFogLevel = 120;
constexpr std::int32_t kEntryFogLevel = 150;
constexpr int kLowerLines = 9;
constexpr int kLowerFirstRow = 10;
constexpr int kLowerCentredFrom = 20;
constexpr int kBelowTableWindow = 91;
constexpr int kLastPlacesWindow = 90;
constexpr int kLowerCentreOffset = 4;
constexpr int kLastRow = kHighScoreRows - 1;
constexpr std::int64_t kHighlightBit = 0x80;
constexpr std::int64_t kLowerWindowBit = 0x40;
constexpr std::uint16_t kNameEntryEndSound = 0x805e;
constexpr std::int16_t kStartCursor = 12;
constexpr std::int16_t kStartStripFirst = 8;
constexpr std::int16_t kStartStripLast = 16;
constexpr std::int16_t kStartZone = 5;
constexpr std::int16_t kStartBudget = 6;
constexpr int kWheelPositions = 13;
constexpr std::int16_t kLeftZone = 0;
constexpr std::int16_t kRightZone = 10;
constexpr std::int32_t kFastestRepeatMs = 50;
constexpr float kWheelStep = 315.07693f; // 4096 / 13
constexpr float kRepeatScale = 1000.0f * 0.5f;
constexpr std::int32_t kLetterTimeMs = 15000;
constexpr float kStripSpacing = 32.0f;
constexpr std::int16_t kMaxStripChange = 8;
constexpr std::int64_t kLetterPlacedBit = 0x200;
constexpr std::int64_t kLetterSelectedBit = 0x100;
// The frame time, about 33.3 ms, at which WobbleAmplitude gives exactly kWobbleFull.
constexpr double kReferenceFrameMs = 100.0 / 3.0;
constexpr float kWobbleFull = 65535.0f;
// Each WobbleStep multiplies the amplitude by this, so it falls to about 44% after five steps.
constexpr float kWobbleDecay = 0.84765625f;
constexpr std::int64_t kWobbleSetBit = std::int64_t{1} << 32;
constexpr std::int64_t kWobbleDoneBit = std::int64_t{1} << 33;
// Bits 33 to 47, which WobbleBegin carries over from a cache word already holding data (anything
// but -1).
constexpr std::int64_t kWobbleKeptBits = 0x0000'fffe'0000'0000;
constexpr std::int64_t kLow32 = 0xffff'ffff;
constexpr std::int64_t kEntryIconBit = 0x10;
constexpr std::int64_t kRowIconBit = 0x20;
constexpr std::int64_t kJapaneseTitleBit = 0x10;
constexpr std::uint32_t kArrowBlinkBit = 0x100;
constexpr std::uint32_t kLetterBlinkBit = 0x80;
constexpr std::uint8_t kArrowDimFade = 128;
constexpr std::int32_t kPanelCut = 22;
constexpr std::uint8_t kCarBits = 0x0f;

// Truncates towards zero, so -2.7 gives -2 and 2.7 gives 2.
std::int32_t Trunc(double value)
{
    return static_cast<std::int32_t>(value);
}

// trunc(anchor + offset) in the pages' design units.
std::int32_t TX(float anchor, float offset)
{
    // Example: scale_x 1.5, anchor 100 and offset 45 give trunc(167.5) = 167.
    return Trunc(offset * gScreenLayout43.scale_x + anchor);
}

std::int32_t TY(float anchor, float offset)
{
    return Trunc(offset * gScreenLayout43.scale_y + anchor);
}

std::int32_t ClockLow()
{
    // The game clock cut to its low 32 bits; used for blink phases and repeat timing.
    return static_cast<std::int32_t>(gGameClockMs.load(std::memory_order_relaxed));
}

void SetCarIcon(Blit& blit, std::int32_t car)
{
    SetBlitTextureByIndex(blit, car, kCarIconTextures);
}

// The title halves and the two track name halves shared by both pages; trackY moves only the track
// name. The last field is the user word: 1 marks the right title half, which TitleBlitAnimation
// shifts by 242 design units.
std::vector<BlitDescriptor> TitleLayout(float trackY)
{
    const ScreenLayout& l = gScreenLayout43;
    return {{"XLNTDRIVER1", PlaceX(l, l.left, 0), PlaceY(l, l.safe_top, -2), 0,
             MakeFactory<TitleBlitAnimation>(), 0},
            {"XLNTDRIVER2", PlaceX(l, l.left, 256), PlaceY(l, l.safe_top, -2), 0,
             MakeFactory<TitleBlitAnimation>(), 1},
            {"TRACKNAME4", PlaceX(l, l.centre_x, -256), PlaceY(l, l.safe_top, trackY), 0,
             MakeFactory<TrackNameBlitAnimation>(), 5},
            {"TRACKNAME4A", PlaceX(l, l.centre_x, 0), PlaceY(l, l.safe_top, trackY), 0,
             MakeFactory<TrackNameBlitAnimation>(), 5}};
}

// Design-unit y of each top row's car icon and place digit.
constexpr float kRowYs[] = {70, 99, 126, 155, 184, 213, 242, 271, 300, 329};

void ResetScales()
{
    // DrawTopTen, ShowNameEntry and DrawEnteredName change the shared cursor's scales; this puts
    // them back so later text is neither enlarged nor mirrored.
    if (gTextCursor) {
        gTextCursor->scale_x = 1.0f;
        gTextCursor->scale_y = 1.0f;
    }
}

std::string TimeText(std::uint32_t time_ms)
{
    char text[32]{};
    // The time is clamped to INT32_MAX and the string is built from the returned length, clamped
    // to 0..31, so an unknown format yields an empty string.
    const int length =
        FormatTime(static_cast<int>(std::min<std::uint32_t>(time_ms, INT32_MAX)), text, 'h');
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 31)));
}

bool Highlighted(std::int16_t track, int row)
{
    // The last lower row stands for a time below the table, so it is also highlighted when the
    // rank is kBelowTableRank.
    return track == gHighlightTrack &&
           (row == gHighlightRank || (row == kLastRow && gHighlightRank == kBelowTableRank));
}

void DrawTopTen(std::int16_t track)
{
    const ScreenLayout& l = gScreenLayout43;
    for (int i = 0; i < kHighScoreTopRows; ++i) {
        const HighScoreEntry& row = gHighScoreTable[track][i];
        const bool highlighted = i == gHighlightRank && track == gHighlightTrack;
        // Red for the row just set on this track, yellow for rows marked as entered, plain
        // otherwise.
        const int font = highlighted                        ? kFont1Red
                         : gHighScoreEntered[track][i] != 0 ? kFont1Yellow
                                                            : kFont1;
        SelectFont(font, false);
        std::string name(row.name, strnlen(row.name, kHighScoreNameSize));
        // A mirrored row's name is reversed and drawn with negated scale_x so it reads mirrored;
        // abs restores the scale before its time is drawn.
        if (row.mirror != 0) {
            std::reverse(name.begin(), name.end());
            gTextCursor->scale_x = -gTextCursor->scale_x;
        }
        // Example: row 3 sits 80 + 87 = 167 design units below the top.
        const std::int32_t y = TY(l.top, 80.0f + 29.0f * static_cast<float>(i));
        // Row index plus the highlight bit, which ScoreBlitAnimation reads to pulse the fade; the
        // cache word of -1 leaves WobbleBegin nothing to keep.
        const std::int64_t word = i | (highlighted ? kHighlightBit : 0);
        DrawText(TX(l.left, 45), y, name.c_str(), word, MakeFactory<ScoreBlitAnimation>(), -1);
        gTextCursor->scale_x = std::abs(gTextCursor->scale_x);
        DrawText(TX(l.left, 45 + 135), y, TimeText(row.time_ms).c_str(), word,
                 MakeFactory<ScoreBlitAnimation>(), -1);
        ResetScales();
    }
}

void DrawLowerWindow(std::int16_t track)
{
    const ScreenLayout& l = gScreenLayout43;
    const int first = LowerWindowFirstRow(track);
    for (int k = 0; k < kLowerLines; ++k) {
        const int j = first + k;
        const bool highlighted = Highlighted(track, j);
        // Unlike the top ten, a row not marked as entered stays plain even when highlighted.
        const int font = gHighScoreEntered[track][j] == 0 ? kFont1
                         : highlighted                    ? kFont1Red
                                                          : kFont1Yellow;
        SelectFont(font, false);
        const std::int32_t y = TY(l.top, 98.0f + 19.0f * static_cast<float>(k));
        // kLowerWindowBit keeps these words apart from top-ten words with the same line index.
        const std::int64_t word = k | kLowerWindowBit | (highlighted ? kHighlightBit : 0);
        const bool below = j == kLastRow;
        const std::string place = below ? std::string("??") : fmt::format("{:2d}", j + 1);
        const std::uint32_t time = below ? gEntryTime : gHighScoreTable[track][j].time_ms;
        DrawText(TX(l.left, 360), y, place.c_str(), word, MakeFactory<ScoreBlitAnimation>(), -1);
        DrawText(TX(l.left, 360 + 45), y, TimeText(time).c_str(), word,
                 MakeFactory<ScoreBlitAnimation>(), -1);
    }
}

void RemoveNameGlyphs()
{
    for (std::shared_ptr<Blit>& glyph : gNameGlyphs) {
        if (glyph) {
            RemoveBlit(glyph);
            glyph.reset();
        }
    }
}

std::string DefaultName()
{
    if (gApplication == nullptr) {
        return {};
    }
    // The configured default name, cut to kNameLength characters; empty when there is no
    // application.
    return gApplication->GetConfig().default_name.substr(0, kNameLength);
}

void MoveWheelCursor()
{
    const int p = GetWheelSelection(kWheelPositions, 1);
    // Wheel positions at or below 1 map to zone 0, 2..10 to zones 1..9, and 11 or more to zone 10.
    const auto zone = static_cast<std::int16_t>(p <= 1 ? kLeftZone : p <= 11 ? p - 1 : kRightZone);
    gAtLeftEnd = zone == kLeftZone ? 1 : 0;
    gAtRightEnd = zone == kRightZone ? 1 : 0;
    const std::int32_t t = ClockLow();
    // Held in an end zone: the cursor steps by one each time the repeat delay has passed, and the
    // next delay comes from how far the wheel is turned.
    if (zone == gWheelZone && (zone == kLeftZone || zone == kRightZone)) {
        if (std::abs(t - gRepeatTime) > gRepeatDelay) {
            const std::int32_t w = FilterWheelPosition();
            gNameCursor = static_cast<std::int16_t>(gNameCursor + (zone == kLeftZone ? -1 : 1));
            gRepeatDelay = NameRepeatDelay(zone == kLeftZone ? w : -w);
            gRepeatTime = t;
        }
    } else if (zone != gWheelZone) {
        // A move between middle zones shifts the cursor by the zone difference, e.g. zone 5 to 7
        // moves it by 2. Entering or leaving an end zone takes one off, so 9 to 10 or 1 to 0 moves
        // nothing and the end zone's repeat does the stepping, starting 50 ms later.
        int d = zone - gWheelZone;
        if (zone == kLeftZone || gWheelZone == kRightZone) {
            d += 1;
        } else if (zone == kRightZone || gWheelZone == kLeftZone) {
            d -= 1;
        }
        gNameCursor = static_cast<std::int16_t>(gNameCursor + d);
        gRepeatTime = t;
        gRepeatDelay = kFastestRepeatMs;
    }
    gWheelZone = zone;
    gNameCursor = std::clamp<std::int16_t>(gNameCursor, 0, kStripEnd);
}

void FinishNameEntry()
{
    // The attract phase becomes the table of the highlighted track, the timer is cleared and the
    // pedal start disarmed before the score is inserted.
    gNameEntryActive = 0;
    gAttractPhase = HighScoreTablePhase(gHighlightTrack);
    SetTimer(0);
    ArmPedalStart(false);
    // Local slot shifted into the upper bits with the car in the low four, which
    // CarIconBlitAnimation reads back as the row's icon.
    const auto slotCar =
        static_cast<std::uint8_t>(gLocalSlot << kSlotShift | (gChosenCar & kCarBits));
    InsertHighScore(gEnteredName, gEntryTime, gHighlightTrack, 0,
                    static_cast<std::uint8_t>(gMirrorTrack), slotCar);
    // The name is cleared only after InsertHighScore has been given it.
    std::memset(gEnteredName, 0, sizeof gEnteredName);
    gEnteredNameLength = 0;
    gNameEntryStarted = 0;
}

void EditName()
{
    // At the delete position the last character is dropped; elsewhere the character under the
    // cursor is appended while there is room.
    if (gNameCursor == kStripDelete) {
        if (gEnteredNameLength > 0) {
            --gEnteredNameLength;
        }
    } else if (gEnteredNameLength < kNameLength) {
        gEnteredName[gEnteredNameLength++] = NameStrip[static_cast<std::size_t>(gNameCursor)];
        gNameLetterBudget = static_cast<std::int16_t>(std::max(gNameLetterBudget - 1, 0));
    }
    // Re-terminates after both appends and deletes.
    gEnteredName[gEnteredNameLength] = '\0';
    // The budget is lowered first, so with a start of 6 the fifth letter still restarts the 15 s
    // timer but the sixth does not.
    if (gNameLetterBudget > 0) {
        SetTimer(kLetterTimeMs);
    }
    DrawEnteredName();
}

double LetterX(int i)
{
    const ScreenLayout& l = gScreenLayout43;
    // Positions entry i relative to the window's centre index (gStripFirst + gStripLast) / 2.
    // Example: window 8..16 centres on 12, so entry 14 lies 2 × 32 × scale_x to the right of
    // centre_x.
    return static_cast<double>(l.centre_x) +
           static_cast<double>(i - (gStripFirst + gStripLast) / 2) * kStripSpacing *
               static_cast<double>(l.scale_x);
}

// Letter 0's share of the frame: the strip's step towards its window.
void ComputeStripStep(const Blit& letter0)
{
    // Aims at half the remaining distance, or the last pixel, and halves and caps the change from
    // last frame's step at ±8 px. Example: 100 px to go from rest gives steps 8, then 16, so the
    // strip eases in.
    const auto d = static_cast<std::int32_t>(LetterX(0) - static_cast<double>(letter0.x));
    const std::int32_t s = (d == 1 || d == -1) ? d : d / 2;
    std::int32_t change = s - gStripLastStep;
    if (change != 1 && change != -1) {
        change /= 2;
    }
    change = std::clamp<std::int32_t>(change, -kMaxStripChange, kMaxStripChange);
    gStripStep = static_cast<std::int16_t>(gStripLastStep + change);
    gStripLastStep = gStripStep;
}

} // namespace

// Icon user words 0..9 are row indexes. Place digits use user words 129 + i, whose low four bits
// give places 1..9; the last place is split into 139 (11, drawn as 1) and 138 (10, drawn as 0) to
// show "10".
std::vector<BlitDescriptor> HighScoreTableLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    std::vector<BlitDescriptor> list = TitleLayout(56.0f);
    for (int i = 0; i < kHighScoreTopRows; ++i) {
        list.push_back({"HSICON1", PlaceX(l, l.safe_left, 275), PlaceY(l, l.safe_top, kRowYs[i]), 0,
                        MakeFactory<CarIconBlitAnimation>(), i});
    }
    for (int i = 0; i < kHighScoreTopRows - 1; ++i) {
        list.push_back({"DIGIT8", PlaceX(l, l.safe_left, 10), PlaceY(l, l.safe_top, kRowYs[i]), 0,
                        MakeFactory<PlaceNumberBlitAnimation>(), 129 + i});
    }
    list.push_back({"DIGIT8", PlaceX(l, l.safe_left, -3), PlaceY(l, l.safe_top, 329), 0,
                    MakeFactory<PlaceNumberBlitAnimation>(), 139});
    list.push_back({"DIGIT8", PlaceX(l, l.safe_left, 17), PlaceY(l, l.safe_top, 329), 0,
                    MakeFactory<PlaceNumberBlitAnimation>(), 138});
    return list;
}

// Arrow user words 1 and 2 are the left arrows, which HudArrowBlitAnimation mirrors, and 3 and 4
// the right. The icon's user word 16 is kEntryIconBit, selecting the chosen car at double size.
std::vector<BlitDescriptor> NameEntryLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    std::vector<BlitDescriptor> list = TitleLayout(60.0f);
    const std::vector<BlitDescriptor> rest{
        {"PANEL02", PlaceX(l, l.left, 0), PlaceY(l, l.top, 278), 0,
         MakeFactory<HighScorePanelBlitAnimation>(), 0},
        {"PANEL03", PlaceX(l, l.left, 256), PlaceY(l, l.top, 278), 0,
         MakeFactory<HighScorePanelBlitAnimation>(), 0},
        {"HSICON1", PlaceX(l, l.left, 400), PlaceY(l, l.safe_top, 70), 0,
         MakeFactory<CarIconBlitAnimation>(), 16},
        {"HUDARROW", PlaceX(l, l.centre_x, -180), PlaceY(l, l.centre_y, 20), 0,
         MakeFactory<HudArrowBlitAnimation>(), 1},
        {"HUDARROW", PlaceX(l, l.centre_x, -160), PlaceY(l, l.centre_y, 20), 0,
         MakeFactory<HudArrowBlitAnimation>(), 2},
        {"HUDARROW", PlaceX(l, l.centre_x, 160), PlaceY(l, l.centre_y, 20), 0,
         MakeFactory<HudArrowBlitAnimation>(), 4},
        {"HUDARROW", PlaceX(l, l.centre_x, 180), PlaceY(l, l.centre_y, 20), 0,
         MakeFactory<HudArrowBlitAnimation>(), 3},
        {"WHEEL", PlaceX(l, l.safe_left, 5), PlaceY(l, l.safe_bottom, -72), 0,
         MakeFactory<WheelBlitAnimation>(), 0},
        {"TURNCHOOSE", PlaceX(l, l.safe_left, 50), PlaceY(l, l.safe_bottom, -100), 0,
         MakeFactory<InstructionalTextBlitAnimation>(), 0},
        {"PEDAL", PlaceX(l, l.safe_right, -62), PlaceY(l, l.safe_bottom, -72), 0,
         MakeFactory<PedalBlitAnimation>(), 0},
        {"PRESSSELECT", PlaceX(l, l.safe_right, -175), PlaceY(l, l.safe_bottom, -100), 0,
         MakeFactory<InstructionalTextBlitAnimation>(), 1},
        {"DIGIT6", PlaceX(l, l.left, 218), PlaceY(l, l.top, 292), 0,
         MakeFactory<TimerBlitAnimation>(), 0x2060},
        {"DIGIT6", PlaceX(l, l.left, 258), PlaceY(l, l.top, 292), 0,
         MakeFactory<TimerBlitAnimation>(), 0x2061}};
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

std::int32_t AttractTableTrack(std::int32_t phase)
{
    for (const auto& [tablePhase, track] : kTablePhaseTracks) {
        if (tablePhase == phase) {
            return track;
        }
    }
    return -1;
}

std::int32_t LowerWindowFirstRow(std::int16_t track)
{
    // The window starts at row 10 unless this track's highlighted row is 20 or later. Then it
    // starts four rows above it, e.g. row 35 shows 31..39; from row 92 it is fixed at 90, and a
    // below-table time shows the window from 91.
    if (track != gHighlightTrack || gHighlightRank < kLowerCentredFrom) {
        return kLowerFirstRow;
    }
    if (gHighlightRank == kBelowTableRank) {
        return kBelowTableWindow;
    }
    if (gHighlightRank >= kLastPlacesWindow + 2) {
        return kLastPlacesWindow;
    }
    return gHighlightRank - kLowerCentreOffset;
}

std::int32_t NameRepeatDelay(std::int32_t w)
{
    // Each kWheelStep of w + kWheelFullLock adds 500 ms, so a sum of about 630 gives about 1000
    // ms; anything under 50 ms, negatives included, becomes 50.
    const float delay = static_cast<float>(w + kWheelFullLock) / kWheelStep * kRepeatScale;
    return std::max(kFastestRepeatMs, static_cast<std::int32_t>(delay));
}

float WobbleAmplitude()
{
    // The amplitude is 65535 times the square of 33.33 ms over the smoothed frame time, so a 16.67
    // ms frame gives four times as much. A zero, negative or NaN frame time falls back to the
    // reference, giving 65535.
    double frame = gSmoothedFrameMs.load(std::memory_order_relaxed);
    if (!(frame > 0.0)) {
        frame = kReferenceFrameMs;
    }
    const double ratio = kReferenceFrameMs / frame;
    return static_cast<float>(static_cast<double>(kWobbleFull) * ratio * ratio);
}

void ShowHighScoreTable(bool show, std::int16_t track)
{
    if (!show) {
        // Hiding clears every text drawn since the last ClearText, removes the chain and stops the
        // attract race, and only when the table is up.
        if (gTablePageHead) {
            ClearText();
            RemoveBlit(gTablePageHead);
            gTablePageHead.reset();
            static_cast<void>(RunAttractRace(false, false, gTrackIndex));
        }
        return;
    }
    if (gTablePageHead || track < 0 || track >= kHighScoreTracks) {
        return;
    }
    // The track index and hidden results are set before the race and texture bank are tried, so
    // they stay changed even when either fails and no page is built.
    gTrackIndex = track;
    HideRaceResults();
    if (!RunAttractRace(true, false, track) || !SelectTextureBank(kBankHiscore)) {
        return;
    }
    SetFogMode(kScorePageFogMode, kTableFogLevel, 0);
    ResolveDigitSheets();
    gTablePageHead = CreateBlitChain(HighScoreTableLayout());
    // Resetting the count gives this page's texts the full 255-character budget that DrawText
    // allows between resets.
    SelectFont(kFont3, true);
    DrawTopTen(track);
    DrawLowerWindow(track);
    ShowStartPrompt(gTablePageHead, kPromptTableMode, false);
}

void ShowNameEntry(bool show)
{
    if (!show) {
        ResetScales();
        if (gNameEntryPageHead) {
            ClearText();
            RemoveBlit(gNameEntryPageHead);
            gNameEntryPageHead.reset();
            static_cast<void>(RunAttractRace(false, false, gTrackIndex));
            SendSoundCommand(kNameEntryEndSound);
            gEndMusicDelayTime = gGameClockMs.load(std::memory_order_relaxed);
        }
        return;
    }
    if (gNameEntryPageHead) {
        return;
    }
    if (!RunAttractRace(true, false, gTrackIndex) || !SelectTextureBank(kBankHiscore)) {
        return;
    }
    SetFogMode(kScorePageFogMode, kEntryFogLevel, 0);
    // Starting state: cursor on entry 12, window 8..16 centred on it, wheel zone 5 and a letter
    // budget of 6.
    std::memset(gEnteredName, 0, sizeof gEnteredName);
    gEnteredNameLength = 0;
    gNameLetterBudget = kStartBudget;
    gNameCursor = kStartCursor;
    gStripFirst = kStartStripFirst;
    gStripLast = kStartStripLast;
    gWheelZone = kStartZone;
    gStripLastStep = 0;
    ArmPedalStart(true);
    gNameEntryPageHead = CreateBlitChain(NameEntryLayout());
    const ScreenLayout& l = gScreenLayout43;
    SelectFont(kFont1, true);
    // The entry time and the place (rank + 1 in three columns) are drawn at double size.
    gTextCursor->scale_x = 2.0f;
    gTextCursor->scale_y = 2.0f;
    DrawText(TX(l.left, 170), TY(l.top, 90), TimeText(gEntryTime).c_str(), 0, {}, 0);
    DrawText(TX(l.left, 30), TY(l.top, 90), fmt::format("{:3d}", gHighlightRank + 1).c_str(), 0, {},
             0);
    ResetScales();
    // One blit per strip entry: the user word is its index, and the cache word is its character
    // code, which is under 256 and so leaves the placed and selected bits clear for the first
    // frame.
    for (int i = 0; i < kNameStripLength; ++i) {
        const char letter[2] = {NameStrip[static_cast<std::size_t>(i)], '\0'};
        DrawText(TX(l.centre_x, static_cast<float>(i - gNameCursor) * kStripSpacing),
                 TY(l.centre_y, 23), letter, i, MakeFactory<HighScoreLetterBlitAnimation>(),
                 static_cast<unsigned char>(letter[0]));
    }
    ResetScales();
}

void UpdateNameEntry()
{
    // The default name is loaded on the first call rather than in ShowNameEntry.
    if (gNameEntryStarted == 0) {
        gNameEntryStarted = 1;
        const std::string name = DefaultName();
        std::memset(gEnteredName, 0, sizeof gEnteredName);
        std::memcpy(gEnteredName, name.data(), name.size());
        gEnteredNameLength = static_cast<std::int16_t>(name.size());
        DrawEnteredName();
    }
    MoveWheelCursor();
    // With the name full, the wheel picks only between delete and the end position, and the window
    // shifts once so the end position is visible.
    if (gEnteredNameLength >= kNameLength) {
        const int q = GetWheelSelection(2, 1);
        gWheelZone = static_cast<std::int16_t>(q + 8);
        gNameCursor = static_cast<std::int16_t>(kStripDelete + q);
        gAtLeftEnd = 0;
        gAtRightEnd = 0;
        if (gStripLast == kStripDelete) {
            ++gStripFirst;
            gStripLast = kStripEnd;
        }
    }
    // The window follows the cursor by one entry per call.
    if (gNameCursor < gStripFirst) {
        --gStripFirst;
        --gStripLast;
    } else if (gNameCursor > gStripLast) {
        ++gStripFirst;
        ++gStripLast;
    }
    // An arrow flag is cleared when the window cannot move further that way; only one side is
    // checked per call.
    if (gStripFirst == 0) {
        gAtLeftEnd = 0;
    } else if (gStripLast == kStripEnd) {
        gAtRightEnd = 0;
    }
    const bool expired = IsTimerExpired();
    bool abort = false;
    bool pedal = false;
    // Pedal and abort are only polled while the wheel is off both ends; an expired timer skips
    // both.
    if (!expired && gAtLeftEnd == 0 && gAtRightEnd == 0) {
        pedal = PollPedalStart(true);
        abort = IsControlPressed(kControlAbort);
    }
    if (!expired && !pedal && !abort) {
        return;
    }
    // The old name glyphs are removed before either path, and EditName draws the name again.
    RemoveNameGlyphs();
    // Selecting the end position, the timer running out or abort all finish entry, keeping the
    // name as typed.
    if (gNameCursor == kStripEnd || expired || abort) {
        FinishNameEntry();
        return;
    }
    EditName();
}

void DrawEnteredName()
{
    // The font is left as kFont1 on both paths.
    SelectFont(kFont1, false);
    if (gEnteredNameLength <= 0) {
        return;
    }
    const ScreenLayout& l = gScreenLayout43;
    SelectFont(kFont1Red, false);
    gTextCursor->scale_x = 3.0f;
    gTextCursor->scale_y = 3.0f;
    // Centred at triple size in red, with at most kHighScoreNameSize glyphs.
    std::vector<std::shared_ptr<Blit>> glyphs = LayoutCentredText(
        *gTextCursor, Trunc(l.centre_x), TY(l.top, 140),
        std::string_view(gEnteredName, static_cast<std::size_t>(gEnteredNameLength)),
        kHighScoreNameSize);
    glyphs.resize(std::max(glyphs.size(), kHighScoreNameSize));
    gNameGlyphs = std::move(glyphs);
    ResetScales();
    SelectFont(kFont1, false);
}

void ForgetHighScoreScreens()
{
    // Drops the references only; nothing is removed from the screen.
    gTablePageHead.reset();
    gNameEntryPageHead.reset();
    for (std::shared_ptr<Blit>& glyph : gNameGlyphs) {
        glyph.reset();
    }
}

// Zeroes everything, not ShowNameEntry's starting values, and restores gNameGlyphs to
// kHighScoreNameSize empty entries.
void ResetHighScoreScreens()
{
    ForgetHighScoreScreens();
    std::memset(gEnteredName, 0, sizeof gEnteredName);
    gEnteredNameLength = 0;
    gNameLetterBudget = 0;
    gNameCursor = 0;
    gStripFirst = 0;
    gStripLast = 0;
    gStripStep = 0;
    gStripLastStep = 0;
    gWheelZone = 0;
    gRepeatTime = 0;
    gRepeatDelay = 0;
    gAtLeftEnd = 0;
    gAtRightEnd = 0;
    gNameEntryStarted = 0;
    gNameGlyphs.assign(kHighScoreNameSize, nullptr);
}

void WobbleBegin(Blit& blit, Wobble& wobble)
{
    const float w = gScreenLayoutFull.width;
    // Each start coordinate is RandomFloat(3w) minus w + 1, where w is the full screen width, so
    // starts can lie well off screen.
    const auto sx = static_cast<std::int32_t>(RandomFloat(3.0f * w) - (w + 1.0f));
    const auto sy = static_cast<std::int32_t>(RandomFloat(3.0f * w) - (w + 1.0f));
    const auto ex = static_cast<std::int32_t>(blit.x);
    const auto ey = static_cast<std::int32_t>(blit.y);
    const auto u16 = [](std::int32_t v) {
        return static_cast<std::int64_t>(v & 0xffff);
    };
    // The user word keeps its low 32 bits (row index and flags) and takes start x in bits 32..47
    // and start y in bits 48..63.
    blit.user_word = (blit.user_word & kLow32) | u16(sx) << 32 | u16(sy) << 48;
    const std::int64_t kept = blit.cache_word != -1 ? blit.cache_word & kWobbleKeptBits : 0;
    // The cache word takes end x in bits 0..15, end y in 16..31 and kWobbleSetBit, with bits
    // 33..47 kept unless it was -1.
    blit.cache_word = u16(ex) | u16(ey) << 16 | kWobbleSetBit | kept;
    wobble.amplitude = WobbleAmplitude();
    wobble.start_amplitude = wobble.amplitude;
}

void WobbleStep(Blit& blit, Wobble& wobble)
{
    // Once done, the blit is left where the last step put it.
    if ((blit.cache_word & kWobbleDoneBit) != 0) {
        return;
    }
    if (wobble.amplitude <= 0.0f) {
        blit.cache_word |= kWobbleDoneBit;
    }
    // The share of the start-to-end offset still applied, 1 on the first step, adjusted for frame
    // time by ScaleByFrameTimeF.
    const float f = wobble.start_amplitude > 0.0f
                        ? ScaleByFrameTimeF(wobble.amplitude / wobble.start_amplitude, 1)
                        : 0.0f;
    // The amplitude decays per call, not per millisecond.
    const float next = wobble.amplitude * kWobbleDecay;
    // The smallest denormal times the decay rounds back to itself: it would
    // never reach 0, so the fly-in would never be marked done.
    wobble.amplitude = next < wobble.amplitude ? next : 0.0f;
    const auto word = static_cast<std::uint64_t>(blit.user_word);
    const auto cache = static_cast<std::uint64_t>(blit.cache_word);
    // The int16 casts restore negative coordinates, e.g. a start x of -300 is stored as 0xFED4.
    const auto sx = static_cast<float>(static_cast<std::int16_t>(word >> 32));
    const auto sy = static_cast<float>(static_cast<std::int16_t>(word >> 48));
    const auto ex = static_cast<float>(static_cast<std::int16_t>(cache));
    const auto ey = static_cast<float>(static_cast<std::int16_t>(cache >> 16));
    blit.x = (sx - ex) * f + ex;
    blit.y = (sy - ey) * f + ey;
    blit.Commit();
}

bool TitleBlitAnimation::Animate(Blit& blit)
{
    const ScreenLayout& l = gScreenLayout43;
    // Bit 0x10 marks the Japanese lookup as tried, so "J" plus the texture name is searched only
    // once per blit.
    if (gLanguage == kLanguageJapanese && (blit.user_word & kJapaneseTitleBit) == 0) {
        blit.user_word |= kJapaneseTitleBit;
        const std::string name = "J" + blit.texture;
        if (FindLoadedTexture(name, kFindWarn) != nullptr) {
            blit.SetTexture(name, true);
        }
    }
    // The cache word holds the distance still to slide, starting at left + width. step_ starts at
    // one scaled pixel per frame and grows by 0.4 of one each frame, and sliding stops once the
    // distance left is under step_.
    if (blit.cache_word == -1) {
        blit.cache_word = Trunc(l.left + l.width);
        step_ = ScaleByFrameTimeF(l.scale_x, 1);
    } else if (static_cast<float>(blit.cache_word) >= step_) {
        blit.cache_word = Trunc(static_cast<float>(blit.cache_word) - step_);
        step_ += ScaleByFrameTimeF(l.scale_x * 0.4f, 1);
    }
    blit.x = l.scale_x * 16.0f + l.left - static_cast<float>(blit.cache_word);
    if ((blit.user_word & 0xf) == 1) {
        blit.x += l.scale_x * 242.0f;
    }
    blit.Commit();
    return true;
}

bool TrackNameBlitAnimation::Animate(Blit& blit)
{
    // A name missing from the data stays drawn as missing (the sheet lookup would throw).
    if (blit.texture_missing == 0) {
        // Moving the animation into a local destroys it when this call returns, so the blit holds
        // no animation afterwards.
        blit.SetFrame(gTrackIndex, 256, 16);
    }
    const std::unique_ptr<BlitAnimation> self = std::move(blit.animation);
    return true;
}

bool CarIconBlitAnimation::Animate(Blit& blit)
{
    const ScreenLayout& l = gScreenLayout43;
    // The entry page's icon shows the chosen car at twice its texture size and drops its animation
    // after the first call.
    if ((blit.user_word & kEntryIconBit) != 0) {
        SetCarIcon(blit, gChosenCar);
        BlitTextureSize size{};
        if (FindBlitTextureSize(blit.handle, size)) {
            blit.width = 2.0f * size.width * l.scale_x;
            blit.height = 2.0f * size.height * l.scale_y;
            blit.Commit();
        }
        const std::unique_ptr<BlitAnimation> self = std::move(blit.animation);
        return true;
    }
    // A row icon whose car is already set only flies in.
    if ((blit.user_word & kRowIconBit) != 0) {
        WobbleStep(blit, wobble_);
        return true;
    }
    const std::int16_t track = std::clamp<std::int16_t>(gTrackIndex, 0, kHighScoreTracks - 1);
    // First call for a row: the low four bits pick a row of the current track, clamped into range.
    // The car and mirror flag come from that row, and the upper 32 bits, holding the fly-in start,
    // are kept while the row bit and car replace the low bits.
    const HighScoreEntry& row =
        gHighScoreTable[track][static_cast<std::size_t>(blit.user_word & 0xf) % kHighScoreRows];
    const std::int64_t start = blit.user_word & ~kLow32;
    const std::int32_t car = row.slot_car & kCarBits;
    blit.mirror = row.mirror != 0 ? 1 : 0;
    SetCarIcon(blit, car);
    blit.user_word = start | car | kRowIconBit;
    return true;
}

bool PlaceNumberBlitAnimation::Animate(Blit& blit)
{
    // The low four bits give the digit, 10..15 counting from 0 again, e.g. 139 has low bits 11 and
    // draws 1.
    std::int32_t n = static_cast<std::int32_t>(blit.user_word & 0xf);
    if (n >= 10) {
        n -= 10;
    }
    SetBlitDigit(blit, n);
    const std::unique_ptr<BlitAnimation> self = std::move(blit.animation);
    return true;
}

bool HighScorePanelBlitAnimation::Animate(Blit& blit)
{
    const ScreenLayout& l = gScreenLayout43;
    BlitTextureSize size{};
    // The source spans the full width plus one and from 1 to height - kPanelCut, and the drawn
    // size matches it scaled, plus one pixel.
    if (FindBlitTextureSize(blit.handle, size)) {
        blit.src_top = size.height - kPanelCut;
        blit.src_bottom = 1.0f;
        blit.src_left = 0.0f;
        blit.src_right = size.width + 1.0f;
        blit.width = size.width * l.scale_x + 1.0f;
        blit.height = (size.height - kPanelCut) * l.scale_y + 1.0f;
        blit.Commit();
    }
    const std::unique_ptr<BlitAnimation> self = std::move(blit.animation);
    return true;
}

bool HudArrowBlitAnimation::Animate(Blit& blit)
{
    // User words 1 and 2 are left arrows, drawn mirrored.
    const bool left = blit.user_word == 1 || blit.user_word == 2;
    blit.mirror = left ? 1 : 0;
    const bool inZone = left ? gAtLeftEnd != 0 : gAtRightEnd != 0;
    // While the wheel is held at that arrow's end it blinks off whenever clock bit 0x100 is set,
    // about every 256 ms. It is hidden outright when the window cannot move that way, and a true
    // result from SetHidden ends the update.
    const bool blinkOff = (static_cast<std::uint32_t>(ClockLow()) & kArrowBlinkBit) != 0 && inZone;
    const bool blocked = left ? gStripFirst == 0 : gStripLast == kStripEnd;
    if (blit.SetHidden(blinkOff || blocked)) {
        return true;
    }
    BlitTextureSize size{};
    if (FindBlitTextureSize(blit.handle, size)) {
        // While held at that end the arrow is drawn at double height without fading; otherwise it
        // fades by 128.
        blit.height = inZone ? 2.0f * size.height : size.height;
    }
    blit.fade = inZone ? 0 : kArrowDimFade;
    blit.Commit();
    return true;
}

bool ScoreBlitAnimation::Animate(Blit& blit)
{
    // Highlighted texts pulse with the timer: the fade is half the remaining time, or its
    // complement when bit 0x200 is clear, cut to a byte. Example: 1000 ms left gives 500, stored
    // as 244.
    if ((blit.user_word & kHighlightBit) != 0) {
        const auto r = static_cast<std::uint32_t>(GetTimerRemaining());
        const std::uint32_t half = r >> 1;
        blit.fade = static_cast<std::uint8_t>((r & 0x200u) != 0 ? half : ~half);
        blit.Commit();
    }
    WobbleStep(blit, wobble_);
    return true;
}

bool HighScoreLetterBlitAnimation::Animate(Blit& blit)
{
    const auto i = static_cast<std::int32_t>(blit.user_word & 0xff);
    // Only the letter under the cursor counts as selected, and none while the wheel is held at an
    // end.
    const bool selected = i == gNameCursor && gAtLeftEnd == 0 && gAtRightEnd == 0;
    const ScreenLayout& l = gScreenLayout43;
    BlitTextureSize size{};
    if (FindBlitTextureSize(blit.handle, size)) {
        // The selected letter is drawn at full height and the others at half, and the selected one
        // blinks whenever clock bit 0x80 is set.
        blit.height = size.height * l.scale_y * (selected ? 1.0f : 0.5f);
    }
    blit.fade = selected && (static_cast<std::uint32_t>(ClockLow()) & kLetterBlinkBit) != 0
                    ? std::uint8_t{255}
                    : std::uint8_t{0};
    // The first frame places the letter at its window slot. Later, letter 0 computes gStripStep
    // and every letter adds the value current when it runs.
    if ((blit.cache_word & kLetterPlacedBit) == 0) {
        blit.x = static_cast<float>(LetterX(i));
        gStripStep = 0;
        blit.cache_word = kLetterPlacedBit;
    } else {
        if (i == 0) {
            ComputeStripStep(blit);
        }
        blit.x += static_cast<float>(gStripStep);
    }
    // Hidden letters have already moved, so they are in place when the window reaches them; their
    // texture and selection bit stay as they were.
    if (blit.SetHidden(i < gStripFirst || i > gStripLast)) {
        return true;
    }
    const bool wasSelected = (blit.cache_word & kLetterSelectedBit) != 0;
    // The texture only changes when the selection changes: the yellow font's sheet for the
    // selected letter, the plain font's otherwise.
    if (selected != wasSelected) {
        blit.SetTexture(GetFont(selected ? kFont1Yellow : kFont1).texture, true);
    }
    blit.cache_word = kLetterPlacedBit | (selected ? kLetterSelectedBit : 0);
    blit.Commit();
    return true;
}

} // namespace cvn
