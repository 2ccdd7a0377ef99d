#pragma once
// The CPU side of a model: every level of detail of a loaded object as one
// vertex list and one 16-bit index list, the range of each level in them, and
// the folder textures the object uses. A vertex shared by faces of different
// textures is split, so that each copy carries one texture slot.
//
// Kept from the arcade: a vertex with a back-reference repeats another vertex
// of the mesh (position, normal) but keeps its own shade and texture
// coordinates; texture coordinates are scaled by the texture of the last face
// that uses the vertex, and a vertex no face uses by texture 0.
//
// objects.rom is untrusted, and the game edits face textures in place: a face
// naming a vertex past its level or a texture past the folder, a
// back-reference outside the mesh built so far, a level of more than 65,536
// vertices or more textures than a model can bind raise std::runtime_error
// naming the folder's objects.rom, the object and the fault.

#include "assets/LoadedObject.h"
#include "render/ObjectVertex.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cvn {

class ObjectLoader;

// Where one level lies in a model's buffers; its indices are relative to its
// first vertex.
struct ObjectLodRange
{
    std::uint64_t first_vertex = 0;
    std::uint64_t vertex_count = 0;
    std::uint64_t first_index = 0;
    std::uint64_t index_count = 0;
};

// A vertex that faces of a second texture share: the copy they use instead.
struct DuplicateVertex
{
    std::uint64_t level = 0;
    std::uint16_t vertex = 0;        // within the level
    std::uint16_t first_texture = 0; // of the first face that used the vertex
    std::uint16_t new_texture = 0;   // of the face that needs the copy
    std::uint16_t new_vertex = 0;    // the copy, within the level
};

// A 16-bit index names at most this many vertices of a level.
inline constexpr std::uint64_t kMaxLevelVertices = 65536;

struct ObjectMesh
{
    std::vector<ObjectVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<ObjectLodRange> ranges;
    // The folder's texture indices the vertices use, ascending; a vertex's
    // texture slot is a position in this list.
    std::vector<std::uint16_t> textures;
    std::int32_t loader_index = 0;
    std::string name;
    std::uint64_t vertex_hash = 0;
    std::uint64_t index_hash = 0;

    [[nodiscard]] bool HasVertices() const { return !vertices.empty(); }
};

// Fills the mesh from the object of that loader (see the top of this file).
void BuildObjectMesh(ObjectMesh& mesh, const ObjectLoader& loader, const LoadedObject& object);

// Content hashes that tell two builds of the same object apart.
[[nodiscard]] std::uint64_t HashObjectVertices(std::span<const ObjectVertex> vertices);
[[nodiscard]] std::uint64_t HashObjectIndices(std::span<const std::uint16_t> indices);

} // namespace cvn
