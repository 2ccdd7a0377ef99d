#pragma once
// The high-score pages of the attract sequence: the table page of one track
// over that track's attract race, and the name entry on which a top-ten
// driver spells a name of up to eight characters with the wheel and the
// pedal. Also the animation classes of these pages. Main thread only.
//
// Kept from the arcade: the strip's letters share one step that letter 0
// computes each frame; text placement truncates while the layout lists round;
// place 100 of the table is never on the page (a time below the table shows
// as "??" instead); the wheel's repeat quickens the farther it is turned.
// Unlike the arcade: while no frame time has been measured yet the fly-in amplitude takes
// a 30 Hz frame, so it is never infinite and no position is NaN; an amplitude
// that stops shrinking (the smallest denormal) counts as 0, so every fly-in ends.

#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// A car's icon in the tables, car n at n.
inline constexpr std::array<std::string_view, 12> kCarIconTextures{
    "HSICON1", "HSICON2", "HSICON3", "HSICON4",  "HSICON5",  "HSICON6",
    "HSICON7", "HSICON8", "HSICON9", "HSICON10", "HSICON11", "HSICON12"};

// The table page's and the name entry page's pictures.
[[nodiscard]] std::vector<BlitDescriptor> HighScoreTableLayout();
[[nodiscard]] std::vector<BlitDescriptor> NameEntryLayout();

inline constexpr int kNameStripLength = 41;
inline constexpr std::int16_t kStripDelete = 39;
inline constexpr std::int16_t kStripEnd = 40;
inline constexpr std::int16_t kNameLength = 8;

extern std::shared_ptr<Blit> gTablePageHead;
extern std::shared_ptr<Blit> gNameEntryPageHead;
// The letters, then the delete and end symbols.
extern const std::string NameStrip;

extern char gEnteredName[9];
extern std::int16_t gEnteredNameLength;
extern std::int16_t gNameLetterBudget;
extern std::int16_t gNameCursor;
extern std::int16_t gStripFirst;
extern std::int16_t gStripLast;
extern std::int16_t gStripStep;
extern std::int16_t gStripLastStep;
extern std::int16_t gWheelZone;
extern std::int32_t gRepeatTime;
extern std::int32_t gRepeatDelay;
extern std::uint8_t gAtLeftEnd;
extern std::uint8_t gAtRightEnd;
extern std::uint8_t gNameEntryStarted;
extern std::vector<std::shared_ptr<Blit>> gNameGlyphs;

void ShowHighScoreTable(bool show, std::int16_t track);
void ShowNameEntry(bool show);
void UpdateNameEntry();
void DrawEnteredName();

// The track whose table an attract phase shows, -1 none.
[[nodiscard]] std::int32_t AttractTableTrack(std::int32_t phase);
// The first table row of the lower window on a track's page.
[[nodiscard]] std::int32_t LowerWindowFirstRow(std::int16_t track);
// The wheel's repeat delay at filtered position w (taken towards the zone's side).
[[nodiscard]] std::int32_t NameRepeatDelay(std::int32_t w);
// 65535 x (33.333 ms / the smoothed frame time)^2.
[[nodiscard]] float WobbleAmplitude();

// The page handles dropped (the blit list was emptied before).
void ForgetHighScoreScreens();
// Pages, name entry and strip back to program start (for tests).
void ResetHighScoreScreens();

// The start and amplitude of a blit's fly-in onto its layout position.
struct Wobble
{
    float amplitude = 0.0f;
    float start_amplitude = 0.0f;
};
void WobbleBegin(Blit& blit, Wobble& wobble);
void WobbleStep(Blit& blit, Wobble& wobble);

class TitleBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;

private:
    float step_ = 0.0f;
};

class TrackNameBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class CarIconBlitAnimation : public BlitAnimation
{
public:
    void Begin(Blit& blit) override { WobbleBegin(blit, wobble_); }
    bool Animate(Blit& blit) override;

private:
    Wobble wobble_;
};

class PlaceNumberBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class HighScorePanelBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class HudArrowBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class ScoreBlitAnimation : public BlitAnimation
{
public:
    void Begin(Blit& blit) override { WobbleBegin(blit, wobble_); }
    bool Animate(Blit& blit) override;

private:
    Wobble wobble_;
};

class HighScoreLetterBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

} // namespace cvn
