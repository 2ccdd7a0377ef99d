#pragma once
// Models for the synthetic objects: a small mesh builder (quads drawn from
// both sides, so winding never hides a face), boxes, and the car.
// Coordinates are the models' own: x right, y up, z forward.

#include "fixtures/AssetRomDescription.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cvn::synth {

using Corner = std::array<float, 3>;

class MeshBuilder
{
public:
    // Four corners in order round the quad, on texture `texture` of the folder.
    void Quad(const std::array<Corner, 4>& corners, std::uint16_t texture);
    // An axis-aligned box from low to high corner, every side on the texture.
    void Box(const Corner& low, const Corner& high, std::uint16_t texture);

    [[nodiscard]] bool Empty() const { return lod_.faces.empty(); }
    // One level of detail; the radius is the farthest corner from the origin.
    [[nodiscard]] fixtures::RomObject Object(std::string name, float drawDistance) const;

private:
    fixtures::RomLod lod_;
    float radius_ = 0.0f;
};

// A box of the given half sizes round the origin on one texture.
[[nodiscard]] fixtures::RomObject BoxObject(std::string name, const Corner& half,
                                            std::uint16_t texture);

// Textures a car folder holds, in this order.
inline constexpr std::uint16_t kCarBodyTexture = 0;
inline constexpr std::uint16_t kCarWheelTexture = 1;
inline constexpr std::uint16_t kCarGlassTexture = 2;
// A car part by its name in the model table: the frame is a body box with a
// cab, the wheel and its blur a dark block, the lights small lamps, the rest
// (damage panels, brakes, details) thin plates on the body.
[[nodiscard]] fixtures::RomObject CarPart(const std::string& name, int part);

} // namespace cvn::synth
