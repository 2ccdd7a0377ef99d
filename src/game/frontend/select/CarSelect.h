#pragma once
// Car select (GameMode 2): a 3D turntable of four pads carrying three pages of
// car models, the paint colour, the drones and feedback options, the
// transmission choice, and the hand-over to race loading once the linked
// cabinets agree.
//
// Kept from the arcade: a confirm counts only 1001 ms after the screen came up
// (the transmission's 334 ms after the car's); view3 with the radio button held
// changes the colour and the feedback level together.
// Unlike the arcade: a car without a texture set for a colour (a failed or short load
// job) paints with its own textures (-1) and says so once in the log; the
// lookup never adds an entry and never reads past a list.

#include "game/frontend/kit/BlitChains.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cvn {

// The confirmation sound of each turntable pad.
inline constexpr std::array<std::uint16_t, 4> kConfirmSound{0x80b7, 0x80b9, 0x80bb, 0x8099};

inline constexpr std::uint8_t kWhite = 8;

// The turntable pad that holds the caged car.
inline constexpr int kCagedPad = 3;

inline constexpr int kCarsPerPage = 4;
inline constexpr int kCarSelectModels = 12;

// The car select room's objects, found by name when the scene is built.
inline constexpr const char* kSelectScreenObject = "CSELSCREEN";
inline constexpr const char* kSelectRotorObject = "CSELROTOR";
inline constexpr const char* kSelectDoorObject = "CSELDOOR";
inline constexpr const char* kSelectPostsObject = "CSELPOSTS";
inline constexpr const char* kSelectLevelSignObject = "CSELCARLEVE";
inline constexpr const char* kSelectRoomObject = "CSELROOM";
inline constexpr const char* kSelectScreenBackObject = "CSELSCR_BAK";
inline constexpr const char* kSelectPadObject = "CSELPAD";
inline constexpr const char* kSelectLitPadObject = "CSELPAD1";
inline constexpr const char* kSelectCageObject = "CSELCAGE";
inline constexpr std::array<const char*, 10> kCarSelectObjects{
    kSelectScreenObject,    kSelectRotorObject, kSelectDoorObject,       kSelectPostsObject,
    kSelectLevelSignObject, kSelectRoomObject,  kSelectScreenBackObject, kSelectPadObject,
    kSelectLitPadObject,    kSelectCageObject};

extern std::int16_t gCarPage;
extern std::int16_t gCarWheelItem;
extern std::int16_t gCarChoiceCount;
extern std::int32_t gCarPickTime;
extern std::int8_t gCarSelectColour;
extern std::shared_ptr<Blit> gCarSelectHead;

// World object ids of the select room.
extern std::int32_t gCarSelectScreen;
extern std::int32_t gCarSelectRotor;
extern std::int32_t gCarSelectDoor;
extern std::int32_t gCarSelectPosts;
extern std::int32_t gCarSelectLevelSign;
extern std::int32_t gCarSelectScreenBack;
extern std::int32_t gCarSelectPads[kCarsPerPage];
extern std::int32_t gCarSelectCage;

// The set of the car in the colour; -1 (the car's own textures) when none.
[[nodiscard]] std::int32_t CarColourTextureSet(std::int32_t car, std::int32_t colour);

void BuildCarSelectScene();
void EnterCarSelect();
void ShowCarSelectScreen(bool show);
// GameMode 2, once per frame.
void UpdateCarSelect();
void UpdateCarSelectConfirm();
void ApplyCarTextureSet(std::uint16_t car, std::int32_t set);
[[nodiscard]] std::vector<BlitDescriptor> CarSelectLayout();
// "RED" .. "WHITE" for 0..8, "??????" otherwise.
[[nodiscard]] const char* CarColourName(std::uint8_t colour);

// The body world object of a car model, -1 none.
[[nodiscard]] std::int32_t CarSelectBody(int car);

// Every word to its program start (for tests).
void ResetCarSelect();

} // namespace cvn
