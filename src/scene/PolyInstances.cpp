/*
 * A single global list of polygon records that the game edits by index. AddPolyInstance reuses the
 * first free record below the count, or else grows the count by one and moves the end marker up.
 * Each edit goes through PolyInstance::Set, which overwrites only the fields given, rescales the
 * corner texture coordinates from a fixed table, and raises the changed byte. Hide and show only
 * flip the hidden byte and raise changed. Remove frees the record without moving the count.
 */
#include "scene/PolyInstances.h"

#include "scene/SceneLookups.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace cvn {

PolyInstanceList gPolyInstanceList{};

namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFF;
constexpr std::uint32_t kNoColour = 0xFFFFFF;
constexpr std::uint16_t kTransparencyByte = 0xFF;
constexpr std::int32_t kBadVertexCount = -2;
constexpr std::int32_t kListFull = -1;

struct CornerUv
{
    float u, v;
};
constexpr std::array<CornerUv, 4> kTriangleUv{{{0.5f, 0.5f}, {255.5f, 0.5f}, {127.5f, 255.5f}}};
constexpr std::array<CornerUv, 4> kQuadUv{
    {{0.5f, 0.5f}, {255.5f, 0.5f}, {255.0f, 255.5f}, {0.5f, 255.5f}}};

bool ValidCount(std::int32_t n)
{
    return n == 3 || n == 4;
}

PolyInstance& Record(std::int32_t index)
{
    return gPolyInstanceList.records.at(static_cast<std::size_t>(index));
}

} // namespace

void PolyInstance::Set(std::int32_t count, ObjectHandle newTexture, const float* points,
                       std::int32_t newColour, std::uint16_t newTransparency)
{
    // A count of 0 keeps the record's current count. On a never-set record this stays 0, so no
    // corners are touched.
    const std::int32_t n = count != 0 ? count : vertex_count;
    // A record that was never set has no corners to keep or texture.
    const std::size_t corners = static_cast<std::size_t>(std::clamp(n, 0, 4));
    // Points are packed three floats per corner: corner k's x, y and z sit at k*3, k*3+1 and
    // k*3+2.
    if (points != nullptr) {
        for (std::size_t k = 0; k < corners; ++k) {
            vertices[k].x = points[k * 3];
            vertices[k].y = points[k * 3 + 1];
            vertices[k].z = points[k * 3 + 2];
        }
    }
    if (newColour >= 0) {
        // The top byte is dropped: 0x12345678 becomes 0x345678.
        colour = static_cast<std::uint32_t>(newColour) & kColourMask;
    }
    const std::int32_t low = GetHandleLoaderIndex(newTexture);
    const std::int32_t high = GetHandleIndex(newTexture);
    // The two halves of the handle choose the action. Either half below -1 leaves texture and
    // coordinates alone, a -1 half removes the texture and zeroes u and v, and anything else sets
    // it.
    if (low < -1 || high < -1) {
        // keep the texture and its coordinates
    } else if (low == -1 || high == -1) {
        texture = kNoObjectHandle;
        for (std::size_t k = 0; k < corners; ++k) {
            vertices[k].u = 0.0f;
            vertices[k].v = 0.0f;
        }
    } else {
        texture = newTexture;
        const auto [su, sv] = GetTextureUvScale(newTexture);
        // With su 0.5, quad corner 1 gets u = 255.5 * 0.5 = 127.75.
        const auto& table = n == 3 ? kTriangleUv : kQuadUv;
        for (std::size_t k = 0; k < corners; ++k) {
            vertices[k].u = table[k].u * su;
            vertices[k].v = table[k].v * sv;
        }
    }
    vertex_count = static_cast<std::int16_t>(n);
    transparency = newTransparency & kTransparencyByte;
    changed = 1;
}

void InitPolyInstanceList()
{
    gPolyInstanceList = {};
}

void ResetPolyInstanceList()
{
    gPolyInstanceList = {};
    // With the marker in record 0, Render stops before binding anything.
    gPolyInstanceList.records[0].vertex_count = kPolyEndMarker;
}

std::int32_t AddPolyInstance(std::int32_t vertexCount, ObjectHandle texture, const float* points,
                             std::int32_t colour, std::uint8_t transparency)
{
    if (!ValidCount(vertexCount)) {
        return kBadVertexCount;
    }
    PolyInstanceList& list = gPolyInstanceList;
    // Freed records (count 0) below the high-water mark are reused before the list grows.
    std::int32_t index = 0;
    while (index < list.count &&
           list.records[static_cast<std::size_t>(index)].vertex_count != kPolyFree) {
        ++index;
    }
    // With no free record, the list grows. From count 0 the record is 0, the count becomes 1 and
    // record 1 takes the end marker. The cap of 127 leaves record 127 for the marker.
    if (index == list.count) {
        if (list.count >= kMaxPolyInstances) {
            spdlog::error("gPolyInstanceList Full");
            return kListFull;
        }
        ++list.count;
        list.records[static_cast<std::size_t>(list.count)].vertex_count = kPolyEndMarker;
    }
    PolyInstance& record = list.records[static_cast<std::size_t>(index)];
    // Set keeps fields for a negative colour or null points, so a reused record is reset first; a
    // negative colour then leaves it at 0xFFFFFF.
    record.hidden = 0;
    record.transparency = 0;
    record.colour = kNoColour;
    const std::int32_t low = GetHandleLoaderIndex(texture);
    const std::int32_t high = GetHandleIndex(texture);
    // A fresh record has no texture to keep, so a "keep" handle becomes no texture.
    const ObjectHandle used = (low < -1 || high < -1) ? kNoObjectHandle : texture;
    record.Set(vertexCount, used, points, colour, transparency);
    return index;
}

std::int32_t SetPolyInstance(std::int32_t index, std::int32_t vertexCount, ObjectHandle texture,
                             const float* points, std::int32_t colour, std::uint16_t transparency)
{
    // An invalid count is turned into "keep the current count" rather than rejected.
    if (vertexCount != 0 && !ValidCount(vertexCount)) {
        vertexCount = 0;
    }
    // at() throws std::out_of_range for an index outside the 128 records, including a negative
    // one.
    Record(index).Set(vertexCount, texture, points, colour, transparency);
    return transparency & kTransparencyByte;
}

void HidePolyInstance(std::int32_t index)
{
    PolyInstance& record = Record(index);
    record.changed = 1;
    record.hidden = 1;
}

void ShowPolyInstance(std::int32_t index)
{
    PolyInstance& record = Record(index);
    record.changed = 1;
    record.hidden = 0;
}

void RemovePolyInstance(std::int32_t index)
{
    // The count is not lowered and changed is not raised; a record with count 0 draws nothing and
    // is reused by the next add.
    Record(index).vertex_count = kPolyFree;
}

std::pair<float, float> GetTextureUvScale(ObjectHandle texture)
{
    const TextureInfo& info = GetTextureInfo(texture);
    // The aspect ratio r is width over height, or 1 for a zero height. A 256x128 texture gives r
    // 2, su = s_scale and sv = 0.5 * t_scale. A 128x256 texture gives su = 0.5 * s_scale and sv =
    // t_scale.
    const float r = info.height != 0 ? static_cast<float>(info.width) / info.height : 1.0f;
    const float su = std::min(1.0f, r) * info.s_scale;
    const float sv = (r > 1.0f ? 1.0f / r : 1.0f) * info.t_scale;
    return {su, sv};
}

} // namespace cvn
