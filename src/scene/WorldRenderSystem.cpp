/*
 * Draws one frame of world objects in a fixed order of calls per frame index. Begin clears the
 * draw lists and moves the descriptor set cache to that frame. Update walks the view's object
 * trees, which writes object blocks into the frame's uniform buffer and fills the opaque and late
 * lists. Render then draws the opaque list, and RenderLate sorts and draws the late list. Both
 * draw through DrawObject, which builds an object set from the loaders' image infos, pushes the
 * slot, sets depth state and draws one model level.
 */
#include "scene/WorldRenderSystem.h"

#include "render/ShaderBlocks.h"
#include "render/VkeDescriptorWriter.h"
#include "scene/GpuAssetServices.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace cvn {

namespace {

// The image infos of a loader; none for one that is not there.
const std::vector<vk::DescriptorImageInfo>& LoaderImages(std::int32_t loaderIndex)
{
    // Static, so the reference returned for a missing loader stays valid after the call.
    static const std::vector<vk::DescriptorImageInfo> kNone;
    if (loaderIndex < 0) {
        return kNone;
    }
    // A lookup that throws is treated like a missing loader, so the draw never throws for it.
    try {
        return GetLoaderImageInfos(loaderIndex);
    } catch (const std::exception&) {
        return kNone;
    }
}

vk::DescriptorImageInfo ImageAt(const std::vector<vk::DescriptorImageInfo>& images,
                                std::int64_t index)
{
    // Out-of-range indices give a default-constructed info; for example, index 5 of three images
    // returns {}.
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) {
        return {};
    }
    return images[static_cast<std::size_t>(index)];
}

ObjectModel* ModelOf(ObjectHandle handle)
{
    try {
        return GetObjectModel(handle);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool HasEnvMap(ObjectHandle envMap)
{
    // An env map counts as present when either half of its handle is not -1. This is the same test
    // MakeObjectUbo uses to fill envMapIndex.
    return GetHandleLoaderIndex(envMap) != -1 || GetHandleIndex(envMap) != -1;
}

constexpr std::uint32_t kObjectSetsPerPool = 256;

} // namespace

WorldRenderSystem::WorldRenderSystem(VkeDevice& device, const PipelineTarget& target,
                                     vk::DescriptorSetLayout sceneLayout,
                                     const VkeTexture& missingTexture)
    : program_(device, ShaderProgram::Model, sceneLayout, target, sizeof(ObjectUbo), kNumObjects),
      lists_(std::make_unique<WorldDrawLists>()),
      sets_(*program_.layout, missingTexture, kObjectSetsPerPool)
{
}

void WorldRenderSystem::Begin(std::uint32_t frameIndex)
{
    // Must run before Update, or the walk would append to last frame's entries.
    lists_->Reset();
    sets_.BeginFrame(frameIndex);
}

void WorldRenderSystem::Update(const FrameInfo& frame, const WorldRenderInfo& info)
{
    const ViewRecord& view = info.views[info.viewIndex];
    // The view index also selects which next link the walk follows.
    WorldWalk walk{*frame.camera,
                   view,
                   static_cast<std::size_t>(info.viewIndex),
                   info.objects,
                   LookupRegisteredObject,
                   program_.Blocks(frame.frameIndex),
                   *lists_};
    WalkWorld(walk, view.root);
    // The buffer is flushed only when the walk listed at least one object.
    if (lists_->opaque_count != 0 || lists_->late_count != 0) {
        program_.buffers[frame.frameIndex]->Flush();
    }
}

void WorldRenderSystem::Render(const FrameInfo& frame, const WorldRenderInfo& info)
{
    if (lists_->opaque_count == 0) {
        return;
    }
    program_.BindPipeline(frame.commands, frame.sceneSet);
    for (std::uint32_t i = 0; i < lists_->opaque_count; ++i) {
        const OpaqueEntry& entry = lists_->opaque[i];
        // Reset leaves unused entries at slot -1, so the loop stops at the first such entry.
        if (entry.slot < 0) {
            return;
        }
        DrawObject(frame, info.objects[static_cast<std::size_t>(entry.slot)], entry.slot,
                   entry.level);
    }
}

void WorldRenderSystem::RenderLate(const FrameInfo& frame, const WorldRenderInfo& info)
{
    if (lists_->late_count == 0) {
        return;
    }
    // Farthest first, by descending key.
    lists_->SortLate();
    program_.BindPipeline(frame.commands, frame.sceneSet);
    for (std::uint32_t i = 0; i < lists_->late_count; ++i) {
        const LateEntry& entry = lists_->late[i];
        if (entry.slot < 0) {
            spdlog::error("WorldRenderSystem: RenderLate got unset world object index earlier "
                          "than it should have");
            return;
        }
        DrawObject(frame, info.objects[static_cast<std::size_t>(entry.slot)], entry.slot,
                   entry.level);
    }
}

void WorldRenderSystem::DrawObject(const FrameInfo& frame, const WorldObject& o, std::int32_t slot,
                                   std::uint8_t level)
{
    const ObjectModel* model = ModelOf(o.handle);
    // Skips objects whose model lookup threw, and levels that have no draw range.
    if (model == nullptr || level >= model->GetRanges().size()) {
        return;
    }
    // A texture_set other than -1 replaces the handle's own loader as the image source.
    const std::int32_t loader =
        o.texture_set != -1 ? o.texture_set : GetHandleLoaderIndex(o.handle);
    const std::vector<vk::DescriptorImageInfo>& images = LoaderImages(loader);

    std::array<vk::DescriptorImageInfo, kObjectTextureCount> textureSlots{};
    std::size_t textureCount = 0;
    // An override binds one texture, from the loader's images at the override index. It matches
    // textureOverride 0 in the object block.
    if (o.texture_override != -1) {
        textureSlots[textureCount++] = ImageAt(images, o.texture_override);
    } else {
        // The model's texture list is capped at kObjectTextureCount. Slots past it stay empty and
        // are left out of the span.
        const std::size_t count =
            std::min<std::size_t>(model->GetTextures().size(), kObjectTextureCount);
        for (; textureCount < count; ++textureCount) {
            textureSlots[textureCount] = ImageAt(images, model->GetTextures()[textureCount]);
        }
    }
    const std::span<const vk::DescriptorImageInfo> textures(textureSlots.data(), textureCount);

    std::array<vk::DescriptorImageInfo, kEnvMapCount> envMaps{};
    std::span<const vk::DescriptorImageInfo> envMapsShown;
    if (HasEnvMap(o.env_map)) {
        const std::vector<vk::DescriptorImageInfo>& maps =
            LoaderImages(GetHandleLoaderIndex(o.env_map));
        // Env map images are the first kEnvMapCount entries of the env map's loader. Missing ones
        // come back as empty infos.
        for (std::size_t k = 0; k < envMaps.size(); ++k) {
            envMaps[k] = ImageAt(maps, static_cast<std::int64_t>(k));
        }
        envMapsShown = envMaps;
    }
    // The set is taken from this frame's cache entries. It pairs the frame's object buffer with
    // the texture and env map bindings.
    program_.BindObjectSet(
        frame.commands,
        sets_.Get(frame.frameIndex, kObjectBlockBinding,
                  program_.buffers[frame.frameIndex]->DescriptorInfo(),
                  {{kObjectTextureBinding, textures}, {kEnvMapBinding, envMapsShown}}));
    // The pushed slot selects this object's block within the buffer.
    program_.PushObjectSlot(frame.commands, static_cast<ObjectSlotPush>(slot));
    // Depth test and depth write are set for each draw from the object's flags, so one object's
    // setting does not carry over to the next.
    frame.commands.setDepthTestEnableEXT((o.flags & kObjectNoDepthTest) == 0);
    frame.commands.setDepthWriteEnableEXT((o.flags & kObjectNoDepthWrite) == 0);
    model->Bind(frame.commands, level);
    model->Draw(frame.commands, level);
}

} // namespace cvn
