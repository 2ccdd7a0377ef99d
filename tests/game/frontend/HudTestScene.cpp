/*
 * Builds a race HUD scene on top of the front-end harness. It supplies a texture list that is
 * passed as harness extras so each HUD element finds a sheet of the named size. It provides
 * helpers that walk a blit chain by index and decode which digit or sheet cell a blit shows. It
 * also writes cars straight into the race records and puts screen camera 0 at the origin. A test
 * passes HudHarnessOptions to the harness, places cars and the camera, then reads elements back
 * through HudElement, ShownDigit and ShownCell.
 */
#include "HudTestScene.h"

#include "game/frontend/hud/RaceHud.h"
#include "game/race/records/RaceState.h"
#include "scene/SceneLookups.h"
#include "scene/Views.h"

#include <stdexcept>

namespace cvn::test {

std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> HudTextures()
{
    return {{"MARKERS", 128, 16},   {"NEWTACH15L", 64, 64},    {"NEWTACH15R", 64, 64},
            {"MPH", 32, 16},        {"KPH", 32, 16},           {"DOT", 8, 8},
            {"TMAPDOT", 64, 8},     {"TRACK1_1", 128, 128},    {"TRACK1_2", 128, 128},
            {"TRACK2_1", 128, 128}, {"TRACK3_1", 128, 128},    {"TRACK3_2", 128, 128},
            {"MAPFRAME1", 64, 64},  {"MAPFRAME2", 8, 64},      {"MAPFRAME3", 64, 16},
            {"TRAFFIC", 64, 64},    {"SHIFTER", 256, 64},      {"AUTOSHIFT", 128, 64},
            {"OUTOF8", 32, 32},     {"TIMETOP", 64, 32},       {"TIMEBOT", 128, 32},
            {"HUDARROW", 32, 32},   {"WRONGWAYTEXT", 256, 64}, {"BONUS", 256, 64},
            {"FLAG", 128, 16},      {"CDPLAYER", 256, 64}};
}

FrontendHarness::Options HudHarnessOptions()
{
    FrontendHarness::Options options;
    options.extra = HudTextures();
    return options;
}

Blit& ChainElement(const std::shared_ptr<Blit>& head, int i)
{
    Blit* blit = head.get();
    // The loop stops early at a null next, so a null head or an index past the chain's end reaches
    // the check below and throws out_of_range rather than being dereferenced.
    for (int k = 0; k < i && blit != nullptr; ++k) {
        blit = blit->next.get();
    }
    if (blit == nullptr) {
        throw std::out_of_range("no such chain element");
    }
    return *blit;
}

Blit& HudElement(int i)
{
    return ChainElement(gRaceHud, i);
}

int ShownDigit(const Blit& blit)
{
    // The digit is read from bits 4 to 7 of the cache word: cache_word 0x35 gives (0x35 >> 4) &
    // 0xf = 3.
    return static_cast<int>((blit.cache_word >> 4) & 0xf);
}

int ShownCell(const Blit& blit, int cellWidth, int cellHeight)
{
    const TextureInfo& info = GetTextureInfo(blit.handle);
    const int perRow = info.width / cellWidth;
    // src_top is flipped against height - 1 before dividing. For example, 32x32 cells on a 256x128
    // sheet give perRow 8, src_top 95 gives row (127 - 95) / 32 = 1, src_left 64 gives column 2,
    // and the cell is 1 * 8 + 2 = 10.
    const int row = (info.height - 1 - static_cast<int>(blit.src_top)) / cellHeight;
    const int column = static_cast<int>(blit.src_left) / cellWidth;
    return row * perRow + column;
}

void PlaceHudCars(const std::vector<HudCar>& cars)
{
    // Only the first cars.size() live-list entries are written, and the count is narrowed to int8.
    gCarCount = static_cast<std::int8_t>(cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const HudCar& c = cars[i];
        // Live-list entry i names the car's slot, while state and view records are indexed by that
        // slot, so slot need not equal i.
        gCarState[i].active_car = c.slot;
        CarState& state = gCarState[c.slot];
        state.live = 1;
        state.driver = c.driver;
        state.place_state = -1;
        state.solid = 1;
        state.crashed = 0;
        state.recovering = 0;
        CarView& view = gCarView[c.slot];
        view.position = {c.x, 0.0f, c.z};
        view.place = c.place;
        view.out_of_race = 0;
        // An identity orientation keeps each car facing +z.
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(std::begin(identity), std::end(identity), view.orient);
    }
}

void SetHudCamera()
{
    // Views are reset first, then camera 0 is set at the origin with an identity rotation.
    InitViews();
    const float position[3] = {0, 0, 0};
    const float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    SetScreenCamera(position, rotation, 1);
}

} // namespace cvn::test
