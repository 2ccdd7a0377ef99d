/*
 * Turns a loaded object into an ObjectMesh in a fixed order. It validates every face and lays out
 * one range per level. It finds the vertices that faces of more than one texture share and widens
 * the ranges for their copies. Then it builds each level's vertices and indices, remaps vertex
 * textures to positions in the mesh's texture list, and hashes the result. Failures go through
 * MeshFaults, which throws naming the folder, the objects file and the object.
 */
#include "scene/ObjectMesh.h"

#include "assets/AssetFileNames.h"
#include "assets/ObjectLoader.h"
#include "render/ShaderPrograms.h"
#include "scene/ModelManager.h"
#include "scene/ZeroFillRange.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace cvn {
namespace {

// Marks a vertex that no face has used yet in FindDuplicateVertices.
constexpr std::uint16_t kNoTexture = 0xFFFF;
// A vertex's slot until a face assigns it a texture; CollectTextures maps it to the length of the
// texture list.
constexpr std::int32_t kUnusedSlot = -1;
constexpr float kShadeMax = 255.0f;

constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325u;
constexpr std::uint64_t kFnvPrime = 0x100000001B3u;
constexpr std::uint64_t kGoldenRatio = 0x9E3779B9u;

// FNV-1a over the low `bytes` bytes of value, least significant first: 4 for a float's bits or a
// texture slot, 2 for an index.
std::uint64_t Fnv1a(std::uint32_t value, int bytes)
{
    std::uint64_t hash = kFnvOffset;
    for (int i = 0; i < bytes; ++i) {
        hash ^= (value >> (8 * i)) & 0xFFu;
        hash *= kFnvPrime;
    }
    return hash;
}

std::uint64_t Combine(std::uint64_t seed, std::uint64_t hash)
{
    // Order-dependent, so reordering the same values normally changes the result.
    return seed ^ (hash + kGoldenRatio + (seed << 6) + (seed >> 2));
}

std::uint64_t HashFloat(float value)
{
    // -0.0 and +0.0 are the same coordinate.
    return Fnv1a(std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value), 4);
}

template <std::size_t N> std::uint64_t HashFloats(const std::array<float, N>& values)
{
    std::uint64_t seed = 0;
    for (float value : values) {
        seed = Combine(seed, HashFloat(value));
    }
    return seed;
}

std::uint64_t HashVertex(const ObjectVertex& vertex)
{
    std::uint64_t seed = 0;
    seed = Combine(seed, HashFloats(vertex.position));
    seed = Combine(seed, HashFloats(vertex.normal));
    seed = Combine(seed, HashFloats(vertex.texCoord));
    // The slot's 32-bit pattern is hashed, so kUnusedSlot hashes like any other value.
    seed = Combine(seed, Fnv1a(static_cast<std::uint32_t>(vertex.textureSlot), 4));
    seed = Combine(seed, HashFloat(vertex.shade));
    return seed;
}

class MeshFaults
{
public:
    MeshFaults(const ObjectLoader& loader, const LoadedObject& object)
        : loader_(loader), object_(object)
    {
    }

    [[noreturn]] void Fail(std::string_view fault) const
    {
        throw std::runtime_error(fmt::format("{}/{}: object \"{}\": {}", loader_.GetFolderName(),
                                             kObjectsFileName, object_.name, fault));
    }

    // Every face names vertices of its own level and a texture of the folder.
    void CheckFaces() const
    {
        // Runs before anything is built, so BuildLevel and ScaledTexCoord can index vertex records
        // and texture infos without further checks.
        const auto textureCount =
            static_cast<std::uint32_t>(loader_.GetTextureLoader().GetTextureCount());
        for (std::size_t i = 0; i < object_.levels.size(); ++i) {
            const ObjectLod& level = object_.levels[i];
            const std::size_t vertexCount = level.vertices.size();
            for (std::size_t f = 0; f < level.faces.size(); ++f) {
                const ObjectFaceRecord& face = level.faces[f];
                for (std::uint16_t v : {face.a, face.b, face.c}) {
                    // An index equal to the count is already out: with 10 vertices only 0 to 9 are
                    // valid.
                    if (v >= vertexCount) {
                        Fail(fmt::format("face {} of level {} names vertex {} of {}", f, i, v,
                                         vertexCount));
                    }
                }
                if (face.texture >= textureCount) {
                    Fail(fmt::format("face {} of level {} names texture {} of {}", f, i,
                                     face.texture, textureCount));
                }
            }
        }
    }

private:
    const ObjectLoader& loader_;
    const LoadedObject& object_;
};

std::uint32_t DuplicateKey(std::uint16_t vertex, std::uint16_t texture)
{
    // Vertex in the high 16 bits, texture in the low 16: vertex 5 with texture 3 gives 0x50003,
    // distinct for every pair.
    return (std::uint32_t{vertex} << 16) | texture;
}

// Per level, the copy of a vertex that faces of a given texture use.
using DuplicateMap = std::unordered_map<std::uint32_t, DuplicateVertex*>;

// The vertices that faces of a second texture share; each gets one copy per
// further texture. Makes room for the copies in the ranges.
std::vector<DuplicateVertex> FindDuplicateVertices(const LoadedObject& object,
                                                   std::vector<ObjectLodRange>& ranges)
{
    std::vector<DuplicateVertex> duplicates;
    std::vector<std::uint16_t> firstTextures;
    std::unordered_set<std::uint32_t> known;
    // Per level, the first face to touch a vertex sets its texture. Each later face of another
    // texture adds one duplicate, once per distinct texture, through `known`.
    for (std::size_t i = 0; i < object.levels.size(); ++i) {
        const ObjectLod& level = object.levels[i];
        firstTextures.assign(level.vertices.size(), kNoTexture);
        known.clear();
        for (const ObjectFaceRecord& face : level.faces) {
            for (std::uint16_t v : {face.a, face.b, face.c}) {
                std::uint16_t& first = firstTextures[v];
                if (first == kNoTexture) {
                    first = face.texture;
                } else if (first != face.texture &&
                           known.insert(DuplicateKey(v, face.texture)).second) {
                    duplicates.push_back({i, v, first, face.texture, 0});
                    // Example: level 0 has 4 vertices and faces of textures 1 and 4 use its vertex
                    // 2. That adds one copy: the level's count grows to 5 and every later level's
                    // first vertex moves up by one.
                    ++ranges[i].vertex_count;
                    for (std::size_t later = i + 1; later < ranges.size(); ++later) {
                        ++ranges[later].first_vertex;
                    }
                }
            }
        }
    }
    return duplicates;
}

// Turns the vertices' texture indices into positions in the sorted list of
// the distinct ones; a vertex without a texture gets the list's length.
void CollectTextures(ObjectMesh& mesh)
{
    // Covers every 16-bit texture index, so membership is a single bit test.
    std::bitset<0x10000> seen;
    mesh.textures.clear();
    for (const ObjectVertex& vertex : mesh.vertices) {
        if (vertex.textureSlot >= 0 && vertex.textureSlot <= 0xFFFF &&
            !seen.test(static_cast<std::size_t>(vertex.textureSlot))) {
            seen.set(static_cast<std::size_t>(vertex.textureSlot));
            mesh.textures.push_back(static_cast<std::uint16_t>(vertex.textureSlot));
        }
    }
    std::sort(mesh.textures.begin(), mesh.textures.end());
    for (ObjectVertex& vertex : mesh.vertices) {
        const auto found =
            std::lower_bound(mesh.textures.begin(), mesh.textures.end(), vertex.textureSlot);
        // Example: slots 7, 3, 7 and -1 give the list 3, 7 and the slots 1, 0, 1 and 2.
        vertex.textureSlot = vertex.textureSlot == kUnusedSlot
                                 ? static_cast<std::int32_t>(mesh.textures.size())
                                 : static_cast<std::int32_t>(found - mesh.textures.begin());
    }
}

std::array<float, 2> ScaledTexCoord(const ObjectVertexRecord& record, const ObjectLoader& loader,
                                    std::uint16_t texture)
{
    // A folder without textures has no faces (each would name a texture), so
    // nothing is drawn with these coordinates.
    const TextureLoader& textures = loader.GetTextureLoader();
    if (textures.GetTextureCount() == 0) {
        return {0.0f, 0.0f};
    }
    // texture is below the count: faces were checked up front, and a vertex no face uses gets
    // texture 0 from the zero fill in BuildLevel.
    const TextureInfo& info = textures.GetInfo(texture);
    return {record.texcoord[0] * info.s_scale, record.texcoord[1] * info.t_scale};
}

// Builds level i's vertices and indices; duplicates of that level get their
// new vertex.
void BuildLevel(ObjectMesh& mesh, const MeshFaults& faults, const ObjectLoader& loader,
                const LoadedObject& object, std::size_t i, std::vector<DuplicateVertex*>& copies,
                std::vector<std::uint16_t>& textureOf)
{
    const ObjectLod& level = object.levels[i];
    const ObjectLodRange& range = mesh.ranges[i];
    // Vertex positions in the mesh are absolute, while faces and copies count from the level's
    // start.
    const std::uint64_t first = range.first_vertex;

    for (std::size_t k = 0; k < level.vertices.size(); ++k) {
        const ObjectVertexRecord& record = level.vertices[k];
        const float shade = static_cast<float>(record.shade) / kShadeMax;
        // A vertex of its own takes position and normal from the records; a missing normal record
        // gives a default one. Texture slot and coordinates are filled in after the faces are
        // read.
        if (record.back_reference == 0) {
            const ObjectNormalRecord normal =
                k < level.normals.size() ? level.normals[k] : ObjectNormalRecord{};
            mesh.vertices.push_back({record.position,
                                     {normal.x, normal.y, normal.z},
                                     {0.0f, 0.0f},
                                     kUnusedSlot,
                                     shade});
            continue;
        }
        // The signed back-reference is relative to this vertex's absolute position: at position
        // 40, -12 repeats vertex 28. It may reach earlier levels but never a vertex not built yet.
        const std::int64_t source = static_cast<std::int64_t>(first + k) + record.back_reference;
        if (source < 0 || source >= static_cast<std::int64_t>(mesh.vertices.size())) {
            faults.Fail(fmt::format("vertex {} of level {} repeats vertex {}, outside the {} "
                                    "vertices built so far",
                                    k, i, source, mesh.vertices.size()));
        }
        ObjectVertex copy = mesh.vertices[static_cast<std::size_t>(source)];
        // The shade is the only field kept from this record; texture coordinates are overwritten
        // below.
        copy.shade = shade;
        mesh.vertices.push_back(copy);
    }

    DuplicateMap byTexture;
    for (DuplicateVertex* duplicate : copies) {
        // Copies follow the level's own vertices, so the first copy in a level of 4 vertices gets
        // index 4.
        duplicate->new_vertex = static_cast<std::uint16_t>(mesh.vertices.size() - first);
        mesh.vertices.push_back(mesh.vertices[first + duplicate->vertex]);
        byTexture.emplace(DuplicateKey(duplicate->vertex, duplicate->new_texture), duplicate);
    }

    // Shared across levels and only grown. Zero-filling this level's part gives an unused vertex
    // texture 0 for scaling.
    textureOf.resize(std::max<std::size_t>(textureOf.size(), range.vertex_count));
    ZeroFillRange(textureOf.data(), textureOf.data() + range.vertex_count);
    for (const ObjectFaceRecord& face : level.faces) {
        for (std::uint16_t v : {face.a, face.b, face.c}) {
            const auto duplicate = byTexture.find(DuplicateKey(v, face.texture));
            const std::uint16_t mapped =
                duplicate != byTexture.end() ? duplicate->second->new_vertex : v;
            // Faces of a copy's texture are redirected to the copy; all others keep the original.
            // Later faces overwrite, so each vertex ends with the texture of the last face using
            // it.
            mesh.vertices[first + mapped].textureSlot = face.texture;
            textureOf[mapped] = face.texture;
            mesh.indices.push_back(mapped);
        }
    }

    // A copy has no record of its own and takes its original's, found past the level's records.
    for (std::size_t j = 0; j < range.vertex_count; ++j) {
        const std::size_t recordIndex =
            j < level.vertices.size() ? j : copies[j - level.vertices.size()]->vertex;
        mesh.vertices[first + j].texCoord =
            ScaledTexCoord(level.vertices[recordIndex], loader, textureOf[j]);
    }
}

} // namespace

std::uint64_t HashObjectVertices(std::span<const ObjectVertex> vertices)
{
    std::uint64_t seed = 0;
    for (const ObjectVertex& vertex : vertices) {
        seed = Combine(seed, HashVertex(vertex));
    }
    return seed;
}

std::uint64_t HashObjectIndices(std::span<const std::uint16_t> indices)
{
    std::uint64_t seed = 0;
    for (std::uint16_t index : indices) {
        seed = Combine(seed, Fnv1a(index, 2));
    }
    return seed;
}

void BuildObjectMesh(ObjectMesh& mesh, const ObjectLoader& loader, const LoadedObject& object)
{
    const MeshFaults faults(loader, object);
    mesh = ObjectMesh{};
    mesh.name = ModelManager::FormatObjectName(object);
    mesh.loader_index = loader.GetIndex();
    faults.CheckFaces();

    // Levels lie back to back: levels of 4 and 6 vertices start at 0 and 4, with three indices per
    // face.
    std::uint64_t firstVertex = 0;
    std::uint64_t firstIndex = 0;
    for (const ObjectLod& level : object.levels) {
        const ObjectLodRange range{firstVertex, level.vertices.size(), firstIndex,
                                   3 * std::uint64_t{level.faces.size()}};
        mesh.ranges.push_back(range);
        firstVertex += range.vertex_count;
        firstIndex += range.index_count;
    }

    std::vector<DuplicateVertex> duplicates = FindDuplicateVertices(object, mesh.ranges);
    for (std::size_t i = 0; i < mesh.ranges.size(); ++i) {
        // Checked after the copies are counted, since the copies need 16-bit indices too.
        if (mesh.ranges[i].vertex_count > kMaxLevelVertices) {
            faults.Fail(fmt::format("level {} has {} vertices with its copies, more than {}", i,
                                    mesh.ranges[i].vertex_count, kMaxLevelVertices));
        }
    }

    // An object without levels reserves nothing and yields a mesh without vertices.
    const ObjectLodRange last = mesh.ranges.empty() ? ObjectLodRange{} : mesh.ranges.back();
    mesh.vertices.reserve(last.first_vertex + last.vertex_count);
    mesh.indices.reserve(last.first_index + last.index_count);
    std::vector<DuplicateVertex*> copies;
    std::vector<std::uint16_t> textureOf;
    for (std::size_t i = 0; i < object.levels.size(); ++i) {
        copies.clear();
        for (DuplicateVertex& duplicate : duplicates) {
            if (duplicate.level == i) {
                copies.push_back(&duplicate);
            }
        }
        BuildLevel(mesh, faults, loader, object, i, copies, textureOf);
    }

    CollectTextures(mesh);
    // Counted after remapping, so only textures that faces assign reach the list.
    if (mesh.textures.size() > kObjectTextureCount) {
        faults.Fail(fmt::format("uses {} textures, more than the {} a model can bind",
                                mesh.textures.size(), kObjectTextureCount));
    }
    mesh.vertex_hash = HashObjectVertices(mesh.vertices);
    mesh.index_hash = HashObjectIndices(mesh.indices);
}

} // namespace cvn
