#pragma once
// One graphics pipeline with its vertex and fragment shader modules, built from
// a PipelineConfig and two SPIR-V modules.

#include "render/PipelineConfig.h"
#include "render/VkeDevice.h"

#include <span>

namespace cvn {

using SpirvBytes = std::span<const unsigned char>;

class Pipeline
{
public:
    // Commits the config, then creates the modules and the pipeline.
    Pipeline(VkeDevice& device, SpirvBytes vertexSpirv, SpirvBytes fragmentSpirv,
             PipelineConfig& config);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void Bind(vk::CommandBuffer commands) const;
    vk::Pipeline GetPipeline() const { return pipeline_; }

    // Throws std::invalid_argument when the size is not whole 32-bit words.
    static vk::ShaderModule CreateShaderModule(VkeDevice& device, SpirvBytes spirv);

private:
    void Create(SpirvBytes vertexSpirv, SpirvBytes fragmentSpirv, const PipelineConfig& config);
    void Destroy();

    VkeDevice& device_;
    vk::Pipeline pipeline_;
    vk::ShaderModule vertexModule_;
    vk::ShaderModule fragmentModule_;
};

} // namespace cvn
