#pragma once
// A race HUD over the front-end harness: the HUD's textures (cells at least
// two texels wide) and small helpers to place cars in the race records and
// read back what an element shows.

#include "FrontendHarness.h"
#include "scene/Blits.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace cvn::test {

// Every texture the HUD and its radio overlay name, with sizes that hold their
// cells: name, width, height.
[[nodiscard]] std::vector<std::tuple<std::string, std::uint16_t, std::uint16_t>> HudTextures();
[[nodiscard]] FrontendHarness::Options HudHarnessOptions();

// Element i of the chain that starts at head.
[[nodiscard]] Blit& ChainElement(const std::shared_ptr<Blit>& head, int i);
// Element i of the race HUD.
[[nodiscard]] Blit& HudElement(int i);
// The digit value a digit blit shows (the low four bits).
[[nodiscard]] int ShownDigit(const Blit& blit);
// The cell of a cellWidth x cellHeight sheet the blit shows.
[[nodiscard]] int ShownCell(const Blit& blit, int cellWidth, int cellHeight);

struct HudCar
{
    std::int16_t slot;
    float x;
    float z;
    std::int16_t driver; // 1 computer, 2 human
    std::uint8_t place;
};
// The race's live list in this order, each car racing normally and facing +z.
void PlaceHudCars(const std::vector<HudCar>& cars);
// Views at the harness layout, screen camera 0 at the origin looking along +z.
void SetHudCamera();

} // namespace cvn::test
