#pragma once
// The CPU half of drawing the world: walk the object trees of a view, cull
// each object, pick its level of detail, write its object block and sort it
// into the opaque list (drawn first) or the late list of blended objects
// (drawn after the polygon instances, farthest first). Needs no device: the
// blocks go into a BlockSpan.
//
// Kept from the arcade: a culled object still walks its children and keeps
// last frame's block; flag 0x10000 mixes rows 0 and 2 with the same sign in
// both. Unlike the arcade: an object without levels, or whose object cannot be read,
// draws nothing but its children are walked; the lists and the block span are
// never written past their ends.

#include "assets/LoadedObject.h"
#include "render/ShaderBlocks.h"
#include "scene/BlockSpan.h"
#include "scene/RenderCamera.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

#include <array>
#include <cstdint>
#include <span>

namespace cvn {

struct OpaqueEntry
{
    std::int32_t slot = -1;
    std::uint8_t level = 0;
};

struct LateEntry
{
    std::int32_t slot = -1;
    std::uint8_t level = 0;
    float key = 0.0f;
};

struct WorldDrawLists
{
    std::uint32_t opaque_count = 0;
    std::array<OpaqueEntry, kNumObjects> opaque{};
    std::uint32_t late_count = 0;
    std::array<LateEntry, kNumObjects> late{};

    // Both lists empty.
    void Reset();
    // The late entries by descending key (farthest first).
    void SortLate();
};

// The object of a handle, null when it cannot be had; never throws.
using WalkObjectLookup = const LoadedObject* (*)(ObjectHandle handle);

// The registered loaders' object, read on first use.
const LoadedObject* LookupRegisteredObject(ObjectHandle handle);

struct WorldWalk
{
    const RenderCamera& camera;
    const ViewRecord& view;
    std::size_t link = 0; // which next link and root list to follow
    std::span<WorldObject> objects;
    WalkObjectLookup lookup = LookupRegisteredObject;
    BlockSpan blocks;
    WorldDrawLists& lists;
};

// Walks from the root slot with the camera's view matrix as culling parent
// and the identity as model parent.
void WalkWorld(WorldWalk& walk, std::int32_t root);

// The object block of one drawn object; model is its world matrix after the
// camera-facing flags.
[[nodiscard]] ObjectUbo MakeObjectUbo(const WorldObject& o, std::span<const WorldObject> objects,
                                      const Mat4& model, std::uint32_t levelFlags);

} // namespace cvn
