/*
 * Builds each polygon record's uniform block (corners, texture coordinates and colour) and writes
 * only the blocks a given frame slot still owes. WritePolyBlocks sets a changed record's bit in
 * every slot's bitset and clears the record's changed byte. It then writes and clears only the
 * current slot's bits, so each other slot catches up when its own frame is recorded.
 * PolyDrawVertexCount gives the draw size.
 */
#include "scene/PolyBlocks.h"

#include "scene/SceneColours.h"

#include <algorithm>
#include <array>

namespace cvn {

namespace {

constexpr std::uint32_t kVerticesPerTriangle = 6; // both windings
constexpr std::uint32_t kTransparencyByte = 0xFF;
// An untextured polygon samples a white texel: its coordinates are spread over
// it all the same, since a software driver filtering anisotropically samples
// nothing from coordinates that do not change across the polygon.
constexpr std::array<std::array<float, 2>, kPolyCorners> kUntexturedUv{
    {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}};

} // namespace

PolyUbo MakePolyUbo(const PolyInstance& record)
{
    PolyUbo ubo{};
    // A vertex count outside 0..4 is clamped, so the end marker (-1) fills no corners; corners
    // past the count stay zero from the value-initialised block.
    const auto corners = static_cast<std::size_t>(
        std::clamp<std::int16_t>(record.vertex_count, 0, static_cast<std::int16_t>(kPolyCorners)));
    // A record with a count of 0 or no texture spreads the untextured coordinates over the white
    // texel instead of its own u and v.
    const bool textured = record.vertex_count != 0 && record.texture != kNoObjectHandle;
    for (std::size_t k = 0; k < corners; ++k) {
        const PolyCorner& c = record.vertices[k];
        ubo.vertices[k].position = {c.x, c.y, c.z, 1.0f};
        ubo.vertices[k].texCoord = textured ? std::array<float, 2>{c.u, c.v} : kUntexturedUv[k];
    }
    // Only the low byte of transparency is passed on as the colour's alpha.
    const RgbaColour colour = ColorFromARGB(record.colour, record.transparency & kTransparencyByte);
    ubo.colour = {colour[0], colour[1], colour[2], colour[3]};
    return ubo;
}

bool WritePolyBlocks(std::span<PolyInstance> records, PolyOwed& owed, std::uint32_t slot,
                     BlockSpan blocks)
{
    bool written = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PolyInstance& record = records[i];
        if (record.changed != 0) {
            for (std::bitset<kPolyRecords>& slotOwed : owed) {
                slotOwed.set(i);
            }
            // Clearing the byte here keeps the next call from owing the record again to slots that
            // have already been written.
            record.changed = 0;
        }
        // Only this slot's bit is tested and cleared; other slots keep theirs until their frames
        // call in.
        if (owed[slot].test(i)) {
            blocks.Write(i, MakePolyUbo(record));
            owed[slot].reset(i);
            written = true;
        }
    }
    // The caller flushes the mapped buffer only when this is true.
    return written;
}

std::uint32_t PolyDrawVertexCount(std::int16_t vertexCount)
{
    switch (vertexCount) {
    case 3:
        return kVerticesPerTriangle;
    case 4:
        return 2 * kVerticesPerTriangle;
    default:
        return 0;
    }
}

} // namespace cvn
