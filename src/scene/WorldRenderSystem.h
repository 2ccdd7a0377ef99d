#pragma once
// Draws the world object table: the walk (WorldWalk.h) fills the frame slot's
// object blocks and the two lists, then the opaque objects are drawn, and
// after the polygon instances the blended ones, farthest first. Missing
// textures draw as the missing texture; an object whose model cannot be had
// is skipped; nothing in the draw throws for a lookup.

#include "render/VkeTexture.h"
#include "scene/DescriptorSetCache.h"
#include "scene/FrameInfo.h"
#include "scene/ProgramResources.h"
#include "scene/WorldWalk.h"

#include <memory>
#include <span>

namespace cvn {

struct WorldRenderInfo
{
    std::int32_t viewIndex = 0;
    const ViewRecord* views = nullptr;
    std::span<WorldObject> objects;
};

class WorldRenderSystem
{
public:
    WorldRenderSystem(VkeDevice& device, const PipelineTarget& target,
                      vk::DescriptorSetLayout sceneLayout, const VkeTexture& missingTexture);
    WorldRenderSystem(const WorldRenderSystem&) = delete;
    WorldRenderSystem& operator=(const WorldRenderSystem&) = delete;

    void Begin(std::uint32_t frameIndex);
    void Update(const FrameInfo& frame, const WorldRenderInfo& info);
    void Render(const FrameInfo& frame, const WorldRenderInfo& info);
    void RenderLate(const FrameInfo& frame, const WorldRenderInfo& info);

    [[nodiscard]] const WorldDrawLists& Lists() const { return *lists_; }

private:
    void DrawObject(const FrameInfo& frame, const WorldObject& o, std::int32_t slot,
                    std::uint8_t level);

    ProgramResources program_;
    std::unique_ptr<WorldDrawLists> lists_;
    DescriptorSetCache sets_;
};

} // namespace cvn
