#pragma once
// Free-standing textured triangles and quads in the world that belong to no
// object model: the skid marks and the flat car shadows. A fixed list of 128
// records; the record after the last one in use holds the end marker, and the
// count is a high-water mark that never shrinks. Main thread only; no lock.
//
// Kept from the arcade: corner texture coordinates in 1/256 units from a fixed
// table (quad corner 2 has u 255.0, not 255.5). Indices the game passes are
// its own records: they are checked only against the list's size.

#include "assets/ObjectHandle.h"

#include <array>
#include <cstdint>
#include <utility>

namespace cvn {

inline constexpr std::size_t kPolyRecords = 128;
inline constexpr std::int32_t kMaxPolyInstances = 127;
inline constexpr std::int16_t kPolyEndMarker = -1;
inline constexpr std::int16_t kPolyFree = 0;

struct PolyCorner
{
    float x, y, z;
    float u, v;
};

struct PolyInstance
{
    std::uint8_t changed;
    std::uint8_t hidden;
    std::int16_t vertex_count; // 3 or 4 in use; 0 free; -1 end marker
    std::array<PolyCorner, 4> vertices;
    ObjectHandle texture; // kNoObjectHandle: none
    std::uint16_t transparency;
    std::uint32_t colour; // 0xRRGGBB

    // Arguments as SetPolyInstance's; marks the record changed.
    void Set(std::int32_t count, ObjectHandle newTexture, const float* points,
             std::int32_t newColour, std::uint16_t newTransparency);
};

struct PolyInstanceList
{
    std::array<PolyInstance, kPolyRecords> records;
    std::int32_t count;
};

extern PolyInstanceList gPolyInstanceList;

// Process start: every record zero.
void InitPolyInstanceList();
// Every record zero, the end marker in record 0, count 0.
void ResetPolyInstanceList();

// points: vertexCount corners of three floats. Returns the record, -2 for a
// vertex count other than 3 or 4, -1 (with the log line "gPolyInstanceList
// Full") when every record is taken.
std::int32_t AddPolyInstance(std::int32_t vertexCount, ObjectHandle texture, const float* points,
                             std::int32_t colour, std::uint8_t transparency);
// Vertex count 0, null points and a negative colour keep theirs; a texture
// with a half below -1 keeps the texture, a half of -1 untextures. Returns the
// transparency's low byte.
std::int32_t SetPolyInstance(std::int32_t index, std::int32_t vertexCount, ObjectHandle texture,
                             const float* points, std::int32_t colour, std::uint16_t transparency);
void HidePolyInstance(std::int32_t index);
void ShowPolyInstance(std::int32_t index);
void RemovePolyInstance(std::int32_t index);

// (su, sv) that turn the corner table into the texture's coordinates.
[[nodiscard]] std::pair<float, float> GetTextureUvScale(ObjectHandle texture);

} // namespace cvn
