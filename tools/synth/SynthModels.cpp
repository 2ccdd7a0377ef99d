/*
 * Builds synthetic models from textured quads: MeshBuilder appends vertices, normals and triangles
 * for one level of detail and tracks the bounding radius as it goes. Quad is where all geometry
 * enters; Box is six Quad calls, and BoxObject and CarPart are Box calls followed by Object, which
 * copies the level into a RomObject. Every object built here gets the car draw distance.
 */
#include "synth/SynthModels.h"

#include <algorithm>
#include <cmath>

namespace cvn::synth {
namespace {

// Texture coordinates run 0..255 along each quad edge, so each quad shows its whole texture once.
constexpr float kTexelEdge = 255.0f;
constexpr std::uint8_t kUnshaded = 0;
constexpr float kCarDrawDistance = 3000.0f;

// Car sizes in feet.
constexpr float kBodyHalfWidth = 3.0f;
constexpr float kBodyHalfLength = 7.0f;
constexpr float kBodyBottom = 0.8f;
constexpr float kBodyTop = 3.0f;
constexpr float kCabTop = 4.3f;
constexpr float kWheelHalfWidth = 0.5f;
constexpr float kWheelRadius = 1.1f;
constexpr float kLampHalf = 0.35f;
constexpr float kPlateHalf = 0.6f;

// Unit cross product of the edges from corner 0 to 1 and from 0 to 2, negated for the flipped
// side; only three corners are read, and a degenerate quad gets a zero normal instead of dividing
// by zero.
fixtures::RomNormal NormalOf(const std::array<Corner, 4>& c, bool flipped)
{
    const Corner u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const Corner v{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    Corner n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float scale = length > 0.0f ? (flipped ? -1.0f : 1.0f) / length : 0.0f;
    return {n[0] * scale, n[1] * scale, n[2] * scale};
}

} // namespace

void MeshBuilder::Quad(const std::array<Corner, 4>& corners, std::uint16_t texture)
{
    constexpr std::array<std::array<float, 2>, 4> kTexCoords{
        {{0, 0}, {kTexelEdge, 0}, {kTexelEdge, kTexelEdge}, {0, kTexelEdge}}};
    // Each pass adds its own four vertices, since the normals differ, so one quad costs 8 vertices
    // and 4 triangles and shows from both sides.
    for (const bool flipped : {false, true}) {
        const auto first = static_cast<std::uint16_t>(lod_.vertices.size());
        const fixtures::RomNormal normal = NormalOf(corners, flipped);
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Corner& c = corners[k];
            lod_.vertices.push_back({.x = c[0],
                                     .y = c[1],
                                     .z = c[2],
                                     .s = kTexCoords[k][0],
                                     .t = kTexCoords[k][1],
                                     .shade = kUnshaded});
            lod_.normals.push_back(normal);
            // For the car frame the farthest corner is (3, 3, 7), giving sqrt(67), about 8.19.
            radius_ = std::max(radius_, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
        }
        const auto at = [first](int k) {
            return static_cast<std::uint16_t>(first + k);
        };
        // A fan from corner 0; the back pass lists the same two triangles in reverse order.
        if (flipped) {
            lod_.faces.push_back({at(2), at(1), at(0), texture});
            lod_.faces.push_back({at(3), at(2), at(0), texture});
        } else {
            lod_.faces.push_back({at(0), at(1), at(2), texture});
            lod_.faces.push_back({at(0), at(2), at(3), texture});
        }
    }
}

void MeshBuilder::Box(const Corner& low, const Corner& high, std::uint16_t texture)
{
    const float x0 = low[0], y0 = low[1], z0 = low[2];
    const float x1 = high[0], y1 = high[1], z1 = high[2];
    Quad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, texture); // top
    Quad({{{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}}, texture); // bottom
    Quad({{{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}}, texture); // front
    Quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, texture); // back
    Quad({{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}}, texture); // left
    Quad({{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, texture); // right
}

fixtures::RomObject MeshBuilder::Object(std::string name, float drawDistance) const
{
    return {.name = std::move(name),
            .bounding_radius = radius_,
            .draw_distance = drawDistance,
            .lods = {lod_}};
}

fixtures::RomObject BoxObject(std::string name, const Corner& half, std::uint16_t texture)
{
    MeshBuilder mesh;
    // Centred on the origin, so half sizes (1, 1, 1) give a radius of about 1.73.
    mesh.Box({-half[0], -half[1], -half[2]}, {half[0], half[1], half[2]}, texture);
    return mesh.Object(std::move(name), kCarDrawDistance);
}

fixtures::RomObject CarPart(const std::string& name, int part)
{
    constexpr int kFrame = 0;
    constexpr int kWheel = 1;
    constexpr int kWheelBlur = 2;
    constexpr int kFirstLamp = 8;
    constexpr int kLastLamp = 13;
    MeshBuilder mesh;
    // part alone picks the shape; name only labels the object.
    if (part == kFrame) {
        // Body 6 ft wide and 14 long, 0.8 to 3.0 ft up; the glass cab is 80% as wide, runs from
        // 3.5 ft behind centre to 2.1 ft ahead, and rises to 4.3 ft.
        mesh.Box({-kBodyHalfWidth, kBodyBottom, -kBodyHalfLength},
                 {kBodyHalfWidth, kBodyTop, kBodyHalfLength}, kCarBodyTexture);
        mesh.Box({-kBodyHalfWidth * 0.8f, kBodyTop, -kBodyHalfLength * 0.5f},
                 {kBodyHalfWidth * 0.8f, kCabTop, kBodyHalfLength * 0.3f}, kCarGlassTexture);
    } else if (part == kWheel || part == kWheelBlur) {
        // Wheel and wheel blur are the same 1 by 2.2 by 2.2 ft block round the origin.
        mesh.Box({-kWheelHalfWidth, -kWheelRadius, -kWheelRadius},
                 {kWheelHalfWidth, kWheelRadius, kWheelRadius}, kCarWheelTexture);
    } else if (part >= kFirstLamp && part <= kLastLamp) {
        // Even parts go to -x and odd ones to +x at ±(3 - 0.7) = ±2.3, so parts 8, 10 and 12 share
        // one spot and 9, 11 and 13 the other.
        const float side = (part - kFirstLamp) % 2 == 0 ? -1.0f : 1.0f;
        const float x = side * (kBodyHalfWidth - 2.0f * kLampHalf);
        // A 0.7 ft square centred 1.6 ft up, reaching from the front face at z = 7 out to 7.1.
        mesh.Box({x - kLampHalf, 1.6f - kLampHalf, kBodyHalfLength},
                 {x + kLampHalf, 1.6f + kLampHalf, kBodyHalfLength + 0.1f}, kCarGlassTexture);
    } else {
        // Every other part is a 1.2 ft square plate 0.05 ft thick at body-top height, centred at x
        // = z = 0.
        mesh.Box({-kPlateHalf, kBodyTop, -kPlateHalf}, {kPlateHalf, kBodyTop + 0.05f, kPlateHalf},
                 kCarBodyTexture);
    }
    return mesh.Object(name, kCarDrawDistance);
}

} // namespace cvn::synth
