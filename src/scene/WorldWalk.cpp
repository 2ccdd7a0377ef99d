/*
 * Walks the object chains from a view's root: each chain follows next[link], and each object
 * recurses into its children. For each object it combines its transform with two parents. One is
 * the culling parent, seeded with the camera view matrix, and it gives the distance. The other is
 * the model parent, seeded with identity, and it gives the world matrix. A visible object gets a
 * level of detail, updated flags, an entry in the opaque or late list, and an object block written
 * at its slot.
 */
#include "scene/WorldWalk.h"

#include "scene/ObjectLoaderRegistry.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace cvn {

namespace {

constexpr std::uint32_t kNotDrawnMask = 0xE03FFFFB;  // bit 2 and bits 22-28 cleared
constexpr std::uint32_t kDrawnKeepMask = 0xE03FFFF8; // bits 0-2 and 22-28 cleared
constexpr std::uint32_t kLevelLateBit = 0x1;
constexpr std::size_t kMinLevelVertices = 3;
// Start of row 3, the translation row, in a row-major Mat4 (element [3][0] lands at 3*4+0).
constexpr std::size_t kRow3 = 12;

Mat4 ToMat4(const float (&m)[4][4])
{
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            out[i * 4 + j] = m[i][j];
        }
    }
    return out;
}

bool HasNegativeHalf(ObjectHandle handle)
{
    return GetHandleLoaderIndex(handle) < 0 || GetHandleIndex(handle) < 0;
}

std::size_t ChooseLevel(const LoadedObject& object, float scaledDistance2)
{
    // Precondition: at least one level, which Visit checks before calling. Returns the first
    // non-last level whose switch distance squared is at most the scaled distance squared.
    // Example: switches 100 and 50 with a scaled distance squared of 2500 give level 1, since
    // 10000 > 2500 and 2500 ≤ 2500.
    const std::size_t n = object.levels.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float s = object.levels[i].switch_distance;
        if (s * s <= scaledDistance2) {
            return i;
        }
    }
    return n - 1;
}

// Rows 0-2 of the model matrix as the camera-facing flags want them.
void FaceCamera(Mat4& w, std::uint32_t flags, const RenderCamera& camera)
{
    if ((flags & kObjectFaceCamera) != 0) {
        // Face-camera replaces rows 0-2 with the camera's first 12 values; the translation row
        // stays.
        std::copy_n(camera.camera.begin(), 12, w.begin());
    } else if ((flags & kObjectFaceHeading) != 0) {
        const float k = camera.heading_cos;
        const float s = camera.heading_sin;
        // With heading cos 1 and sin 0, rows 0 and 2 are left unchanged.
        for (std::size_t c = 0; c < 4; ++c) {
            const float r0 = w[c];
            const float r2 = w[8 + c];
            w[c] = k * r0 + s * r2;
            w[8 + c] = k * r2 + s * r0;
        }
    }
}

class Walker
{
public:
    explicit Walker(WorldWalk& walk) : walk_(walk) {}

    void Chain(std::int32_t start, const Mat4& cullParent, const Mat4& modelParent)
    {
        // visits_ is shared by every nested Chain, so the whole walk visits at most objects.size()
        // objects.
        for (std::int32_t slot = start; slot >= 0;) {
            if (static_cast<std::size_t>(slot) >= walk_.objects.size() ||
                visits_ >= walk_.objects.size()) {
                return; // a broken link or a loop: stop rather than run away
            }
            ++visits_;
            WorldObject& o = walk_.objects[static_cast<std::size_t>(slot)];
            Visit(slot, o, cullParent, modelParent);
            slot = o.next[walk_.link];
        }
    }

private:
    void Visit(std::int32_t slot, WorldObject& o, const Mat4& cullParent, const Mat4& modelParent)
    {
        // A hidden tree or an invalid handle clears the drawn bits and skips the object's
        // children.
        if (HasNegativeHalf(o.handle) || (o.flags & kObjectHideTree) != 0) {
            o.flags &= kNotDrawnMask;
            return;
        }
        const Mat4 local = ToMat4(o.transform);
        const Mat4 v = MultiplyMatrix4(local, cullParent);
        const LoadedObject* object = walk_.lookup(o.handle);
        const bool culled = object == nullptr || object->levels.empty() ||
                            (o.flags & kObjectHideSelf) != 0 ||
                            walk_.camera.IsCulled(*object, o, v, walk_.view);
        if (culled) {
            o.flags &= kNotDrawnMask;
            if (o.first_child >= 0) {
                // The children of a culled object get this object's unmodified world matrix as
                // their parent, since FaceCamera is not applied.
                Chain(o.first_child, v, MultiplyMatrix4(local, modelParent));
            }
            return;
        }
        o.flags |= kObjectVisible;
        // v's translation row is the object's position in view space, so d2 is its squared
        // distance from the camera.
        const float x = v[kRow3];
        const float y = v[kRow3 + 1];
        const float z = v[kRow3 + 2];
        const float d2 = x * x + y * y + z * z;
        const float scaled =
            (o.flags & kObjectLodUnscaled) != 0 ? d2 : d2 * walk_.camera.inverse_bias_squared;
        const std::size_t level = ChooseLevel(*object, scaled);
        const ObjectLod& lod = object->levels[level];
        // A level with fewer than three vertices returns before the level bits, list entry, block
        // and children.
        if (lod.vertices.size() < kMinLevelVertices) {
            return;
        }
        // Keeps only the bits in kDrawnKeepMask and then sets the visible bit and the chosen level
        // bits.
        o.flags = (o.flags & kDrawnKeepMask) | kObjectVisible |
                  (static_cast<std::uint32_t>(level) & kObjectLodMask);
        List(slot, o, level, lod, d2);

        Mat4 w = MultiplyMatrix4(local, modelParent);
        FaceCamera(w, o.flags, walk_.camera);
        walk_.blocks.Write(static_cast<std::size_t>(slot),
                           MakeObjectUbo(o, walk_.objects, w, lod.flags));
        if (o.first_child >= 0) {
            Chain(o.first_child, v, w);
        }
    }

    void List(std::int32_t slot, const WorldObject& o, std::size_t level, const ObjectLod& lod,
              float d2)
    {
        WorldDrawLists& lists = walk_.lists;
        const auto levelByte = static_cast<std::uint8_t>(level);
        const bool late = (o.flags & kObjectAlwaysLate) != 0 ||
                          ((o.flags & kObjectLateByLod) != 0 && (lod.flags & kLevelLateBit) != 0);
        if (late) {
            // When a list is full, further entries are dropped, but the object's block is still
            // written.
            if (lists.late_count < lists.late.size()) {
                // sort_bias shifts the key, in squared-distance units, for the farthest-first late
                // sort.
                float key = d2 + o.sort_bias;
                if (std::isnan(key)) {
                    key = -INFINITY; // a broken transform draws last, and sorts
                }
                lists.late[lists.late_count++] = {slot, levelByte, key};
            }
        } else if (lists.opaque_count < lists.opaque.size()) {
            lists.opaque[lists.opaque_count++] = {slot, levelByte};
        }
    }

    WorldWalk& walk_;
    std::size_t visits_ = 0;
};

} // namespace

void WorldDrawLists::Reset()
{
    opaque_count = 0;
    // Unused entries are refilled with defaults, so their slot is -1.
    opaque.fill({});
    late_count = 0;
    late.fill({});
}

void WorldDrawLists::SortLate()
{
    // std::sort is not stable, so the draw order of entries with equal keys is unspecified.
    std::sort(late.begin(), late.begin() + late_count,
              [](const LateEntry& a, const LateEntry& b) { return a.key > b.key; });
}

const LoadedObject* LookupRegisteredObject(ObjectHandle handle)
{
    try {
        return &GetObjectLoader(handle)->GetObject(GetHandleIndex(handle));
    } catch (const std::exception&) {
        return nullptr; // an object that cannot be read is not drawn
    }
}

void WalkWorld(WorldWalk& walk, std::int32_t root)
{
    Walker(walk).Chain(root, walk.camera.view, kIdentityMat4);
}

ObjectUbo MakeObjectUbo(const WorldObject& o, std::span<const WorldObject> objects,
                        const Mat4& model, std::uint32_t levelFlags)
{
    ObjectUbo ubo{};
    ubo.model = model;
    ubo.normal = kIdentityMat4;
    // A parent index within the table takes the parent's transform as the environment. Otherwise
    // the environment is the identity with this object's own translation.
    const bool child = o.parent >= 0 && static_cast<std::size_t>(o.parent) < objects.size();
    if (child) {
        ubo.environment = ToMat4(objects[static_cast<std::size_t>(o.parent)].transform);
    } else {
        ubo.environment = kIdentityMat4;
        ubo.environment[kRow3] = o.transform[3][0];
        ubo.environment[kRow3 + 1] = o.transform[3][1];
        ubo.environment[kRow3 + 2] = o.transform[3][2];
    }
    ubo.flags = o.flags;
    ubo.lodFlags = levelFlags;
    // For example, alpha 128 gives about 0.502.
    ubo.alpha = (o.flags & kObjectAlphaOverride) != 0 ? static_cast<float>(o.alpha) / 255.0f : 1.0f;
    // 0 marks that the single override texture sits in texture slot 0, where DrawObject puts it.
    ubo.textureOverride = o.texture_override != -1 ? 0 : kNoTextureOverride;
    const bool envMap = GetHandleLoaderIndex(o.env_map) != -1 || GetHandleIndex(o.env_map) != -1;
    ubo.envMapScale = envMap ? o.env_map_scale : 0.0f;
    ubo.envMapIndex = envMap ? GetHandleIndex(o.env_map) : -1;
    return ubo;
}

} // namespace cvn
