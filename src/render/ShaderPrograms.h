#pragma once
// The three shader programs as the render systems use them: the descriptor set
// layouts they are built against, their pipeline layouts and their pipelines.
// Set 0 of every program is the scene layout; set 1 is the program's own.

#include "render/Pipeline.h"
#include "render/VkeDescriptorSetLayout.h"

#include <memory>

namespace cvn {

enum class ShaderProgram
{
    Blit,      // 2D screen elements
    WorldQuad, // free-standing textured polygons
    Model,     // world objects
};

// Set 1 bindings.
inline constexpr uint32_t kObjectBlockBinding = 0;   // the program's block(s)
inline constexpr uint32_t kTextureBinding = 1;       // blit and world quad: the one texture
inline constexpr uint32_t kEnvMapBinding = 1;        // model: the environment maps
inline constexpr uint32_t kObjectTextureBinding = 2; // model: the object's textures
inline constexpr uint32_t kEnvMapCount = 8;
inline constexpr uint32_t kObjectTextureCount = 45;
// The model program reads every object's block from one storage buffer,
// packed, and a push constant (ObjectSlotPush) says which: its descriptor sets
// then depend on the textures alone. The others bind one uniform block per draw.
[[nodiscard]] bool PacksObjectBlocks(ShaderProgram program);
using ObjectSlotPush = uint32_t;

// Vertices per draw of the programs without vertex input.
inline constexpr uint32_t kBlitVertexCount = 6;
inline constexpr uint32_t kWorldQuadVertexCount = 12;

// Where a pipeline draws.
struct PipelineTarget
{
    vk::RenderPass renderPass;
    vk::SampleCountFlagBits sampleCount = vk::SampleCountFlagBits::e1;
};

// Set 0: the scene block, binding 0, for all graphics stages.
std::unique_ptr<VkeDescriptorSetLayout> CreateSceneSetLayout(VkeDevice& device);
std::unique_ptr<VkeDescriptorSetLayout> CreateProgramSetLayout(VkeDevice& device,
                                                               ShaderProgram program);
// Set 0 the scene layout, set 1 the program's; the blit program's push constants.
vk::UniquePipelineLayout CreateProgramPipelineLayout(VkeDevice& device, ShaderProgram program,
                                                     vk::DescriptorSetLayout sceneLayout,
                                                     vk::DescriptorSetLayout programLayout);
// Blending on for every program; the blit draws over everything without
// depth, the world quad tests depth but does not write it, and the model sets
// depth test and write per draw (extended dynamic state).
std::unique_ptr<Pipeline> CreateProgramPipeline(VkeDevice& device, ShaderProgram program,
                                                vk::PipelineLayout layout,
                                                const PipelineTarget& target);

} // namespace cvn
