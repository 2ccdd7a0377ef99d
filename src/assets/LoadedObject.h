#pragma once
// The in-memory records of a folder's objects: the directory entry read with
// the directory, and the object with its levels of detail read on first use.

#include "assets/ObjectHandle.h"
#include "assets/ObjectsRomFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvn {

struct ObjectEntry
{
    ObjectHandle handle = kNoObjectHandle;
    std::string name;
    float bounding_radius = 0.0f;
    std::int16_t sub_object_count = 0;
    // The name record's 16-bit index, sign-extended.
    std::int32_t first_sub_object = 0;
    float draw_distance = 0.0f;
    // The first LOD-count level records, coarsest first, as stored.
    std::vector<ObjectLodRecord> lods;
};

struct ObjectLod
{
    float switch_distance = 0.0f;
    std::uint32_t flags = 0;
    std::vector<ObjectVertexRecord> vertices;
    // The game may change the faces' texture indices in place and rebuild the model.
    std::vector<ObjectFaceRecord> faces;
    // As many as the file holds; normal k belongs to vertex k. Consumers must
    // not assume one per vertex.
    std::vector<ObjectNormalRecord> normals;
};

struct LoadedObject
{
    // The entry's handle; all bits set while the slot is not loaded.
    ObjectHandle handle = kNoObjectHandle;
    // The owning loader's folder name, for messages; the object must not
    // outlive its loader.
    const std::string* owner_folder = nullptr;
    std::string name;
    float bounding_radius = 0.0f;
    std::int16_t sub_object_count = 0;
    std::int32_t first_sub_object = 0;
    float draw_distance = 0.0f;
    std::vector<ObjectLod> levels;

    // GPU models are built only for objects without levels or whose every
    // level has more than two vertices.
    bool IsDrawable() const;
};

} // namespace cvn
