#pragma once
// The host side of the shader programs' uniform blocks and push constants, in
// the scalar block layout the shaders declare (src/shaders/): each member is
// aligned to its scalar type only. Matrices are column-major 4×4 floats.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvn {

using Mat4 = std::array<float, 16>;
using Vec2 = std::array<float, 2>;
using ShaderVec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

inline constexpr size_t kFogTableSize = 64;

// Set 0, binding 0 of every program; written once per frame.
struct SceneUbo
{
    Mat4 perspective;
    Mat4 view;
    Mat4 camera;
    ShaderVec3 light;
    ShaderVec3 cameraForward; // the third row of the camera matrix
    uint32_t fogEnabled;
    ShaderVec3 fogColour;
    std::array<float, kFogTableSize> fogTable;
};
static_assert(sizeof(SceneUbo) == 488);
static_assert(offsetof(SceneUbo, perspective) == 0);
static_assert(offsetof(SceneUbo, view) == 64);
static_assert(offsetof(SceneUbo, camera) == 128);
static_assert(offsetof(SceneUbo, light) == 192);
static_assert(offsetof(SceneUbo, cameraForward) == 204);
static_assert(offsetof(SceneUbo, fogEnabled) == 216);
static_assert(offsetof(SceneUbo, fogColour) == 220);
static_assert(offsetof(SceneUbo, fogTable) == 232);

inline constexpr size_t kBlitCorners = 4;

// Blit program, set 1 binding 0: corners already in clip coordinates.
struct BlitUbo
{
    std::array<Vec2, kBlitCorners> corners;
    std::array<Vec2, kBlitCorners> texCoords;
};
static_assert(sizeof(BlitUbo) == 64);
static_assert(offsetof(BlitUbo, corners) == 0);
static_assert(offsetof(BlitUbo, texCoords) == 32);

// Blit program push constants, vertex and fragment stages.
struct BlitPushConstants
{
    float depth;
    float alphaCap;
};
static_assert(sizeof(BlitPushConstants) == 8);
static_assert(offsetof(BlitPushConstants, alphaCap) == 4);

inline constexpr size_t kPolyCorners = 4;

struct PolyVertex
{
    Vec4 position; // world coordinates
    Vec2 texCoord;
    Vec2 padding;
};
static_assert(sizeof(PolyVertex) == 32);
static_assert(offsetof(PolyVertex, texCoord) == 16);

// World-quad program, set 1 binding 0.
struct PolyUbo
{
    std::array<PolyVertex, kPolyCorners> vertices;
    Vec4 colour;
};
static_assert(sizeof(PolyUbo) == 144);
static_assert(offsetof(PolyUbo, colour) == 128);

// Bits of ObjectUbo::flags and ObjectUbo::lodFlags that the model shaders read.
inline constexpr uint32_t kReflectionMode1Flag = 1u << 19;
inline constexpr uint32_t kReflectionMode2Flag = 1u << 21;
inline constexpr uint32_t kLitLodFlag = 1u << 1;
inline constexpr int32_t kNoTextureOverride = -1;

// Model program, set 1 binding 0: one entry of the frame's packed storage
// buffer (scalar layout, so entries follow one another every 216 bytes).
struct ObjectUbo
{
    Mat4 model;
    Mat4 normal;      // its upper-left 3×3 turns normals
    Mat4 environment; // upper-left 3×3 and translation column place reflections
    uint32_t flags;
    uint32_t lodFlags;
    float alpha;
    int32_t textureOverride; // 0 or more replaces the vertices' texture index
    float envMapScale;
    int32_t envMapIndex;
};
static_assert(sizeof(ObjectUbo) == 216);
static_assert(offsetof(ObjectUbo, normal) == 64);
static_assert(offsetof(ObjectUbo, environment) == 128);
static_assert(offsetof(ObjectUbo, flags) == 192);
static_assert(offsetof(ObjectUbo, lodFlags) == 196);
static_assert(offsetof(ObjectUbo, alpha) == 200);
static_assert(offsetof(ObjectUbo, textureOverride) == 204);
static_assert(offsetof(ObjectUbo, envMapScale) == 208);
static_assert(offsetof(ObjectUbo, envMapIndex) == 212);

// Named apart from the game's 3x3 identity: inline variables of one name would merge.
inline constexpr Mat4 kIdentityMat4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

} // namespace cvn
