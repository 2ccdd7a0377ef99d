// The three pipelines and their shaders, drawn into an offscreen target in the
// swap chain's formats and probed pixel by pixel; colours go through sRGB, so
// expectations are worked out in linear light and encoded like the target.
#include "GpuTestEnvironment.h"
#include "OffscreenTarget.h"

#include "render/ImageDecoding.h"
#include "render/ObjectVertex.h"
#include "render/SceneBlock.h"
#include "render/ShaderPrograms.h"
#include "render/VkeDescriptorWriter.h"
#include "render/VkeRenderer.h"
#include "render/VkeTexture.h"

#include "support/XWindowControl.h"

#include <dlfcn.h>

#include <cmath>

namespace cvn {
namespace {

using test::OffscreenTarget;
using test::Rgba;

// Pixel 16,16 is the centre, well inside every full-target draw and away from polygon edges.
constexpr uint32_t kCentre = OffscreenTarget::kSize / 2;
// Up to 2 of 255 per channel, which absorbs rounding in the sRGB encoding and filtering.
constexpr int kTolerance = 2;
const std::array<float, 3> kBlack{0.0f, 0.0f, 0.0f};
const std::array<float, 3> kBlue{0.0f, 0.0f, 1.0f};

// The sRGB transfer function from an 8-bit value to linear light. For example, 200 → 0.784 →
// ((0.784 + 0.055)/1.055)^2.4 ≈ 0.578.
float Decode(uint8_t value)
{
    const float c = value / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The inverse of Decode, clamped first and rounded to nearest. For example, 0.5 →
// 1.055·0.5^(1/2.4) − 0.055 ≈ 0.735 → 187.5 → 188.
uint8_t Encode(float linear)
{
    const float l = std::clamp(linear, 0.0f, 1.0f);
    const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(c * 255.0f));
}

// Plain linear quantisation for alpha, which the sRGB format stores without the curve. lround
// rounds halves away from zero, so 0.5 → 127.5 → 128.
uint8_t Unorm(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Each channel within kTolerance of the expected value.
testing::AssertionResult Near(const Rgba& actual, const Rgba& expected)
{
    // The first channel outside kTolerance ends the check, and the message lists all four channels
    // of both pixels.
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(int{actual[i]} - int{expected[i]}) > kTolerance) {
            return testing::AssertionFailure()
                   << "pixel (" << int{actual[0]} << ", " << int{actual[1]} << ", "
                   << int{actual[2]} << ", " << int{actual[3]} << "), expected ("
                   << int{expected[0]} << ", " << int{expected[1]} << ", " << int{expected[2]}
                   << ", " << int{expected[3]} << ")";
        }
    }
    return testing::AssertionSuccess();
}

// Four copies of the texel make a 2×2 single-level entry, so any filtered sample anywhere returns
// that same texel.
TextureEntry SolidEntry(const Rgba& texel)
{
    constexpr uint16_t kSide = 2;
    TextureEntry entry;
    entry.name = "SOLID";
    entry.format = 10;
    std::vector<uint8_t> texels;
    for (int i = 0; i < kSide * kSide; ++i) {
        texels.insert(texels.end(), texel.begin(), texel.end());
    }
    entry.levels.push_back({std::move(texels), 0, kSide, kSide});
    return entry;
}

// Clip-space corners from top left (−1, 1) to bottom right (1, −1), paired with texture
// coordinates (0, 0) to (1, 1), so the texture's first row lands at the top of the target.
const BlitUbo kWholeTargetBlit{{{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}}},
                               {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}};

// Members are destroyed in reverse order: the pipeline first, then its pipeline layout, then the
// set layout both were built from.
struct Program
{
    std::unique_ptr<VkeDescriptorSetLayout> layout;
    vk::UniquePipelineLayout pipelineLayout;
    std::unique_ptr<Pipeline> pipeline;
};

// What the scene, the set-1 blocks and the textures need, shared by the fixtures.
class DrawingTest : public test::GpuTest
{
protected:
    // Order matters: the GPU comes first, then samplers, the scene layout and both allocators. The
    // scene buffer starts from a default camera with no light and default fog. Its set is written
    // from the global allocator. displayLines is handed to StartGpu, for example "msaa_samples =
    // 4".
    void StartDrawing(const std::string& displayLines = "")
    {
        StartGpu(displayLines);
        samplers = std::make_unique<SamplerCache>(*device, *config);
        sceneLayout = CreateSceneSetLayout(*device);
        // At most two sets, all with uniform buffers, for the scene set. The frame allocator below
        // serves per-draw sets with images, uniform and storage buffers.
        globalAllocator = VkeDescriptorAllocator::Builder(*device)
                              .SetMaxSets(2)
                              .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f)
                              .Build();
        frameAllocator = VkeDescriptorAllocator::Builder(*device)
                             .AddPoolRatio(vk::DescriptorType::eCombinedImageSampler, 1.0f)
                             .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f)
                             .AddPoolRatio(vk::DescriptorType::eStorageBuffer, 1.0f)
                             .Build();
        sceneBuffer = Uniform(MakeSceneUbo(SceneCamera{}, {}, SceneFog{}));
        sceneSet = VkeDescriptorWriter(*sceneLayout, *globalAllocator)
                       .WriteBuffer(0, sceneBuffer->DescriptorInfo())
                       .Build();
        missing =
            std::make_unique<VkeTexture>(*device, *samplers, kMissingTexturePng, kImageTypePng);
    }
    // Releases in reverse order of StartDrawing, so buffers and textures go before the allocators
    // and samplers they came from, and all of them before the base tear-down.
    void TearDown() override
    {
        buffers.clear();
        textures.clear();
        missing.reset();
        sceneBuffer.reset();
        frameAllocator.reset();
        globalAllocator.reset();
        sceneLayout.reset();
        samplers.reset();
        GpuTest::TearDown();
    }

    // Set 0 is always the scene layout and set 1 the program's own, matching the order BindSets
    // binds them in. One sample suits the offscreen target.
    Program Build(ShaderProgram program, vk::RenderPass renderPass,
                  vk::SampleCountFlagBits samples = vk::SampleCountFlagBits::e1)
    {
        Program p;
        p.layout = CreateProgramSetLayout(*device, program);
        p.pipelineLayout = CreateProgramPipelineLayout(*device, program, sceneLayout->GetLayout(),
                                                       p.layout->GetLayout());
        p.pipeline =
            CreateProgramPipeline(*device, program, *p.pipelineLayout, {renderPass, samples});
        return p;
    }
    // Makes a one-element, host-visible, mapped buffer aligned to minUniformBufferOffsetAlignment.
    // The block is written and flushed at once, so it is ready before any command that uses it is
    // recorded.
    template <typename Block>
    std::unique_ptr<VkeBuffer>
    Uniform(const Block& block,
            vk::BufferUsageFlags usage = vk::BufferUsageFlagBits::eUniformBuffer)
    {
        auto buffer = std::make_unique<VkeBuffer>(
            *device, sizeof(Block), 1, usage, vk::MemoryPropertyFlagBits::eHostVisible,
            device->GetProperties().limits.minUniformBufferOffsetAlignment,
            AllocationMapped | AllocationHostSequentialWrite);
        buffer->WriteToBuffer(&block);
        buffer->Flush();
        return buffer;
    }
    // A uniform (or storage) buffer that lives until the test ends.
    template <typename Block>
    vk::DescriptorBufferInfo
    Keep(const Block& block, vk::BufferUsageFlags usage = vk::BufferUsageFlagBits::eUniformBuffer)
    {
        // The buffer stays in buffers until TearDown, so the returned descriptor remains valid
        // while the pass that reads it runs.
        buffers.push_back(Uniform(block, usage));
        return buffers.back()->DescriptorInfo();
    }
    // Kept in textures until TearDown, like the blocks Keep holds.
    vk::DescriptorImageInfo Texture(const Rgba& texel)
    {
        textures.push_back(std::make_unique<VkeTexture>(*device, *samplers, SolidEntry(texel)));
        return textures.back()->GetDescriptorInfo();
    }
    // Rewrites the one scene buffer in place. sceneSet keeps pointing at it, so every later draw
    // sees the new block.
    void SetScene(const SceneUbo& scene)
    {
        sceneBuffer->WriteToBuffer(&scene);
        sceneBuffer->Flush();
    }
    // Binds the pipeline, then sets 0 and 1 in one call: the scene set followed by the program's
    // set.
    void BindSets(vk::CommandBuffer commands, const Program& p, vk::DescriptorSet set)
    {
        p.pipeline->Bind(commands);
        commands.bindDescriptorSets(vk::PipelineBindPoint::eGraphics, *p.pipelineLayout, 0,
                                    {sceneSet, set}, {});
    }
    // The blit over the whole target: corners top left, top right, bottom left, bottom right.
    void RecordBlit(vk::CommandBuffer commands, const Program& blit,
                    const vk::DescriptorImageInfo& texture, float alphaCap)
    {
        // The block is kept until the test ends, and the set comes from the frame allocator.
        RecordBlit(commands, blit, texture, alphaCap, Keep(kWholeTargetBlit), *frameAllocator);
    }
    // A blit whose block is given, with its set from the given allocator.
    void RecordBlit(vk::CommandBuffer commands, const Program& blit,
                    const vk::DescriptorImageInfo& texture, float alphaCap,
                    const vk::DescriptorBufferInfo& block, VkeDescriptorAllocator& allocator)
    {
        // A fresh set for every draw, with the block at kObjectBlockBinding and the texture at
        // kTextureBinding.
        const vk::DescriptorSet set = VkeDescriptorWriter(*blit.layout, allocator)
                                          .WriteBuffer(kObjectBlockBinding, block)
                                          .WriteImage(kTextureBinding, texture)
                                          .Build();
        BindSets(commands, blit, set);
        // alphaCap is the second push value; the first is always 0.5. Both are pushed from offset
        // 0 to the vertex and fragment stages.
        const BlitPushConstants push{0.5f, alphaCap};
        commands.pushConstants(*blit.pipelineLayout,
                               vk::ShaderStageFlagBits::eVertex |
                                   vk::ShaderStageFlagBits::eFragment,
                               0, sizeof push, &push);
        // No vertex buffer is bound, so the corners reach the vertex stage only through the block.
        commands.draw(kBlitVertexCount, 1, 0, 0);
    }

    std::unique_ptr<SamplerCache> samplers;
    std::unique_ptr<VkeDescriptorSetLayout> sceneLayout;
    std::unique_ptr<VkeDescriptorAllocator> globalAllocator;
    std::unique_ptr<VkeDescriptorAllocator> frameAllocator;
    std::unique_ptr<VkeBuffer> sceneBuffer;
    vk::DescriptorSet sceneSet;
    std::unique_ptr<VkeTexture> missing;
    std::vector<std::unique_ptr<VkeBuffer>> buffers;
    std::vector<std::unique_ptr<VkeTexture>> textures;
};

class PipelineTest : public DrawingTest
{
protected:
    // The target needs the device from StartDrawing, and TearDown destroys it before the base
    // tear-down.
    void SetUp() override
    {
        StartDrawing();
        target = std::make_unique<OffscreenTarget>(*device);
    }
    void TearDown() override
    {
        target.reset();
        DrawingTest::TearDown();
    }
    // Every program here is built against the offscreen render pass with one sample.
    Program Build(ShaderProgram program)
    {
        return DrawingTest::Build(program, target->GetRenderPass());
    }

    std::unique_ptr<OffscreenTarget> target;
};

TEST_F(PipelineTest, ShaderModulesMustBeWholeWords)
{
    // Six bytes are not a whole number of four-byte words, so CreateShaderModule must throw
    // std::invalid_argument.
    const std::array<unsigned char, 6> bytes{0x03, 0x02, 0x23, 0x07, 0x00, 0x00};
    EXPECT_THROW(Pipeline::CreateShaderModule(*device, bytes), std::invalid_argument);
}

// ---- Blit ----

TEST_F(PipelineTest, BlitAlphaIsCappedByTheFade)
{
    const Program blit = Build(ShaderProgram::Blit);
    struct Case
    {
        Rgba texel;
        float cap;
        std::array<float, 3> clear;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, 0.5f, kBlack}, {{255, 255, 255, 51}, 0.5f, kBlack},
        {{200, 100, 50, 255}, 1.0f, kBlack},  {{200, 100, 50, 255}, 0.25f, kBlue},
        {{255, 255, 255, 255}, 0.0f, kBlue},
    };
    for (const Case& c : cases) {
        // The expected alpha is the smaller of the texel's alpha and the cap. A texel alpha of 51
        // gives 0.2, under a cap of 0.5.
        const float alpha = std::min(c.texel[3] / 255.0f, c.cap);
        SCOPED_TRACE(alpha);
        // Depth is neither tested nor written: a cleared depth of 0 hides nothing.
        vk::CommandBuffer commands = target->Begin(c.clear, 0.0f);
        RecordBlit(commands, blit, Texture(c.texel), c.cap);
        target->End(commands);
        Rgba expected{};
        for (size_t i = 0; i < 3; ++i) {
            // Blending is worked out in linear light, then encoded. For texel red 200 at alpha
            // 0.25 over blue: Encode(0.578 · 0.25 + 0 · 0.75) = Encode(0.144) ≈ 106.
            expected[i] = Encode(Decode(c.texel[i]) * alpha + c.clear[i] * (1.0f - alpha));
        }
        // The target's alpha should hold the capped alpha itself, not a mix with the clear's alpha
        // of 1.
        expected[3] = Unorm(alpha);
        EXPECT_TRUE(Near(target->Pixel(kCentre, kCentre), expected));
    }
}

// ---- World quads ----

class WorldQuadTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // One world-quad program serves every test of this fixture, and TearDown drops it before
        // the target and base resources go.
        quad = Build(ShaderProgram::WorldQuad);
    }
    void TearDown() override
    {
        quad = {};
        PipelineTest::TearDown();
    }
    // A quad from corner list (x, y) in clip space at depth z, scaled by w, with
    // the texture spread over it: lavapipe's anisotropic filtering samples
    // nothing where the coordinates do not change across a polygon.
    static PolyUbo Quad(std::array<Vec2, 4> corners, float z, float w, const Vec4& colour)
    {
        PolyUbo ubo{};
        for (size_t i = 0; i < 4; ++i) {
            // x, y and z are multiplied by w, so after the divide the corner sits at (x, y) with
            // depth z/w: z 0.5 at w 1 gives depth 0.5. Texture coordinates map x and y from [−1,
            // 1] onto [0, 1].
            ubo.vertices[i].position = {corners[i][0] * w, corners[i][1] * w, z, w};
            ubo.vertices[i].texCoord = {(corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2};
        }
        ubo.colour = colour;
        return ubo;
    }
    static PolyUbo FullQuad(float z, float w, const Vec4& colour)
    {
        // The corners in order: bottom left, bottom right, top right, top left in clip space.
        return Quad({{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, z, w, colour);
    }
    void RecordQuad(vk::CommandBuffer commands, const PolyUbo& ubo,
                    const vk::DescriptorImageInfo& texture)
    {
        // Each call keeps its own block, so several quads recorded into one pass keep their
        // separate data.
        const vk::DescriptorSet set = VkeDescriptorWriter(*quad.layout, *frameAllocator)
                                          .WriteBuffer(kObjectBlockBinding, Keep(ubo))
                                          .WriteImage(kTextureBinding, texture)
                                          .Build();
        BindSets(commands, quad, set);
        // No vertex buffer: the quad's corners come from its block.
        commands.draw(kWorldQuadVertexCount, 1, 0, 0);
    }
    Rgba DrawQuad(const PolyUbo& ubo, const vk::DescriptorImageInfo& texture,
                  float clearDepth = 1.0f)
    {
        // A single quad over a blue clear; the centre pixel is returned.
        vk::CommandBuffer commands = target->Begin(kBlue, clearDepth);
        RecordQuad(commands, ubo, texture);
        target->End(commands);
        return target->Pixel(kCentre, kCentre);
    }

    Program quad;
};

TEST_F(WorldQuadTest, QuadsShowFromEitherSideTintedByTheirColour)
{
    const Rgba texel{200, 100, 50, 255};
    const vk::DescriptorImageInfo texture = Texture(texel);
    vk::CommandBuffer commands = target->Begin(kBlack);
    // Left half clockwise, right half counter-clockwise on the screen.
    RecordQuad(commands, Quad({{{-1, -1}, {0, -1}, {0, 1}, {-1, 1}}}, 0.5f, 1.0f, {0.5f, 1, 1, 1}),
               texture);
    // With both windings drawn, both halves showing means neither is culled for this program.
    RecordQuad(commands, Quad({{{0, -1}, {0, 1}, {1, 1}, {1, -1}}}, 0.5f, 1.0f, {1, 1, 1, 1}),
               texture);
    target->End(commands);
    // Pixel x 8 lies in the left half, tinted red 0.5: Decode(200) ≈ 0.578 → 0.289 → Encode ≈ 146;
    // x 24 lies in the right half, untinted.
    EXPECT_TRUE(Near(target->Pixel(8, kCentre), {Encode(Decode(200) * 0.5f), 100, 50, 255}));
    EXPECT_TRUE(Near(target->Pixel(24, kCentre), texel));
}

TEST_F(WorldQuadTest, QuadsTestDepthButDoNotWriteIt)
{
    const vk::DescriptorImageInfo white = Texture({255, 255, 255, 255});
    // The depth is cleared to 0.25 and the quad lies at 0.5, behind it, so the blue clear stays.
    EXPECT_TRUE(Near(DrawQuad(FullQuad(0.5f, 1.0f, {1, 0, 0, 1}), white, 0.25f), {0, 0, 255, 255}))
        << "behind the cleared depth";
    vk::CommandBuffer commands = target->Begin(kBlack);
    // Had the red quad at 0.2 written its depth, the green one at 0.8 would fail the test and red
    // would remain.
    RecordQuad(commands, FullQuad(0.2f, 1.0f, {1, 0, 0, 1}), white);
    RecordQuad(commands, FullQuad(0.8f, 1.0f, {0, 1, 0, 1}), white);
    target->End(commands);
    EXPECT_TRUE(Near(target->Pixel(kCentre, kCentre), {0, 255, 0, 255}))
        << "the nearer quad left no depth behind";
}

TEST_F(WorldQuadTest, FogFollowsTheTableOverClipDepth)
{
    SceneFog fog;
    fog.enabled = true;
    fog.colour = {1.0f, 0.5f, 0.25f};
    for (size_t i = 0; i < kFogTableSize; ++i) {
        // The table runs 0.25 + i/128: entry 32 is 0.5, entry 63 about 0.742.
        fog.table[i] = 0.25f + static_cast<float>(i) / 128.0f;
    }
    SetScene(MakeSceneUbo(SceneCamera{}, {}, fog));
    // A black polygon shows the fog colour times the fog factor.
    const vk::DescriptorImageInfo white = Texture({255, 255, 255, 255});
    const Vec4 black{0, 0, 0, 1};
    // Entry e lies at depth 2·2^(e/4). Entry 0 is at depth 2, entry 32 at 2·2^8 = 512, and entry
    // 63 at about 110,200.
    const auto depthOfEntry = [](float entry) {
        return 2.0f * std::exp2(entry / 4.0f);
    };
    struct Case
    {
        const char* name;
        float depth;
        float factor;
    };
    // Below depth 2 the first entry is expected. Halfway between entries the two are averaged.
    // 131072 = 2·2^16 is where entry 64 would lie, one past the last case, and there the factor is
    // expected to be 1.
    const Case cases[] = {
        {"depth 0, no logarithm", 0.0f, fog.table[0]},
        {"depth 1, below the table", 1.0f, fog.table[0]},
        {"start", depthOfEntry(0), fog.table[0]},
        {"entry 1", depthOfEntry(1), fog.table[1]},
        {"middle", depthOfEntry(32), fog.table[32]},
        {"between 32 and 33", depthOfEntry(32.5f), (fog.table[32] + fog.table[33]) / 2},
        {"last entry", depthOfEntry(63), fog.table[63]},
        {"end", 131072.0f, 1.0f},
        {"beyond the end", 1.0e6f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clip w of twice the depth puts the polygon halfway into the depth range.
        const float w = std::max(2.0f * c.depth, 1.0f);
        // A black polygon leaves only fog colour times factor: the middle case gives Encode(0.5 ·
        // 1) = 188 for red. The max keeps w at 1 for depth 0, where twice the depth would be 0.
        const Rgba expected{Encode(c.factor * fog.colour[0]), Encode(c.factor * fog.colour[1]),
                            Encode(c.factor * fog.colour[2]), 255};
        EXPECT_TRUE(Near(DrawQuad(FullQuad(c.depth, w, black), white), expected));
    }
    fog.enabled = false;
    SetScene(MakeSceneUbo(SceneCamera{}, {}, fog));
    // With fog off, a polygon at depth 512 (entry 32, factor 0.5 above) stays black.
    EXPECT_TRUE(Near(DrawQuad(FullQuad(512.0f, 1024.0f, black), white), {0, 0, 0, 255}));
}

// ---- Models ----

struct ModelDraw
{
    // ObjectUbo fields are set by position here; the tests change lodFlags, alpha,
    // textureOverride, envMapIndex, envMapScale, flags and model by name afterwards.
    ObjectUbo object{kIdentityMat4, kIdentityMat4,      kIdentityMat4, 0, 0,
                     1.0f,          kNoTextureOverride, 0.0f,          0};
    std::vector<vk::DescriptorImageInfo> textures;
    std::vector<vk::DescriptorImageInfo> envMaps;
    // Facing −z, so the tests can set N·L through the light's z component alone.
    ShaderVec3 normal{0.0f, 0.0f, -1.0f};
    int32_t textureSlot = 0;
    float shade = 0.0f;
    // Clip-space z; with identity matrices this is the depth the depth tests compare.
    float z = 0.5f;
    bool depthTest = true;
    bool depthWrite = true;
};

class ModelTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        model = Build(ShaderProgram::Model);
    }
    void TearDown() override
    {
        vertexBuffers.clear();
        model = {};
        PipelineTest::TearDown();
    }
    // Each call makes a new six-vertex buffer and keeps it in vertexBuffers until TearDown, so
    // several models can be recorded into one pass.
    void RecordModel(vk::CommandBuffer commands, const ModelDraw& draw)
    {
        // Two clockwise triangles over the whole target.
        const std::array<Vec2, 6> corners{{{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, -1}, {1, 1}}};
        std::vector<ObjectVertex> vertices;
        for (const Vec2& corner : corners) {
            // Every vertex shares one texture coordinate, normal, slot and shade; the solid
            // textures make the exact coordinate irrelevant.
            vertices.push_back({{corner[0], corner[1], draw.z},
                                draw.normal,
                                {0.05f, 0.05f},
                                draw.textureSlot,
                                draw.shade});
        }
        vertexBuffers.push_back(std::make_unique<VkeBuffer>(
            *device, sizeof(ObjectVertex), static_cast<uint32_t>(vertices.size()),
            vk::BufferUsageFlagBits::eVertexBuffer, vk::MemoryPropertyFlagBits::eHostVisible, 0,
            AllocationMapped | AllocationHostSequentialWrite));
        vertexBuffers.back()->WriteToBuffer(vertices.data());
        vertexBuffers.back()->Flush();

        VkeDescriptorWriter writer(*model.layout, *frameAllocator);
        // The missing image is set before the image writes, so empty entries in textures or
        // envMaps are drawn as the missing texture. The block goes in as a storage buffer.
        writer.SetMissingImage(missing->GetDescriptorInfo())
            .WriteBuffer(kObjectBlockBinding,
                         Keep(draw.object, vk::BufferUsageFlagBits::eStorageBuffer))
            .WriteImages(kObjectTextureBinding, draw.textures)
            .WriteImages(kEnvMapBinding, draw.envMaps);
        BindSets(commands, model, writer.Build());
        // The block is the buffer's first.
        const ObjectSlotPush slot = 0;
        commands.pushConstants(*model.pipelineLayout,
                               vk::ShaderStageFlagBits::eVertex |
                                   vk::ShaderStageFlagBits::eFragment,
                               0, sizeof slot, &slot);
        commands.bindVertexBuffers(0, vertexBuffers.back()->GetBuffer(), vk::DeviceSize{0});
        // Depth test and write are recorded per draw; each RecordModel sets both before its draw.
        commands.setDepthTestEnableEXT(draw.depthTest);
        commands.setDepthWriteEnableEXT(draw.depthWrite);
        commands.draw(static_cast<uint32_t>(vertices.size()), 1, 0, 0);
    }
    Rgba DrawModel(const ModelDraw& draw, float clearDepth = 1.0f)
    {
        vk::CommandBuffer commands = target->Begin(kBlue, clearDepth);
        RecordModel(commands, draw);
        target->End(commands);
        return target->Pixel(kCentre, kCentre);
    }
    // Scales the linear colour and encodes it again, with alpha always 255.
    static Rgba Scaled(const Rgba& texel, float scale)
    {
        return {Encode(Decode(texel[0]) * scale), Encode(Decode(texel[1]) * scale),
                Encode(Decode(texel[2]) * scale), 255};
    }

    Program model;
    std::vector<std::unique_ptr<VkeBuffer>> vertexBuffers;
};

TEST_F(ModelTest, LitFacesFollowTheLightAndUnlitOnesTheirShade)
{
    const Rgba texel{200, 160, 120, 255};
    ModelDraw draw;
    draw.textures = {Texture(texel)};
    struct Case
    {
        const char* name;
        bool lit;
        float normalDotLight;
        float shade;
        float scale;
    };
    // In both unlit rows the scale is 1 − shade: 0.25 → 0.75 and 0 → 1. The lit rows give their
    // expected scale directly.
    const Case cases[] = {
        {"lit, N.L 0.7", true, 0.7f, 0.9f, 0.5f},
        {"lit, N.L -1", true, -1.0f, 0.0f, 0.0f},
        {"lit, N.L -0.5", true, -0.5f, 0.0f, 0.25f},
        {"unlit, shade 0.25", false, 0.7f, 0.25f, 0.75f},
        {"unlit, shade 0", false, 0.7f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The normal points at -z, so the light's -z component is N.L.
        SetScene(MakeSceneUbo(SceneCamera{}, {0.0f, 0.0f, -c.normalDotLight}, SceneFog{}));
        // The flag alone decides whether the face follows the light or its shade.
        draw.object.lodFlags = c.lit ? kLitLodFlag : 0;
        draw.shade = c.shade;
        EXPECT_TRUE(Near(DrawModel(draw), Scaled(texel, c.scale)));
    }
}

TEST_F(ModelTest, FragmentsWithoutAlphaAreDiscarded)
{
    ModelDraw draw;
    const Rgba blueClear{0, 0, 255, 255};
    draw.textures = {Texture({255, 255, 255, 255})};
    draw.object.alpha = 0.0f;
    EXPECT_TRUE(Near(DrawModel(draw), blueClear)) << "object alpha 0";
    draw.textures = {Texture({255, 255, 255, 0})};
    draw.object.alpha = 1.0f;
    EXPECT_TRUE(Near(DrawModel(draw), blueClear)) << "texel alpha 0";
    draw.textures = {Texture({255, 255, 255, 255})};
    draw.object.alpha = 0.5f;
    // Half-transparent white over blue: red and green Encode(0.5) = 188, blue 0.5 + 0.5 = 1 → 255,
    // alpha Unorm(0.5) = 128.
    EXPECT_TRUE(Near(DrawModel(draw), {Encode(0.5f), Encode(0.5f), 255, 128}));
}

TEST_F(ModelTest, TheTextureOverrideReplacesTheVertexTexture)
{
    ModelDraw draw;
    draw.textures = {Texture({255, 0, 0, 255}), Texture({0, 255, 0, 255})};
    draw.textureSlot = 1;
    // With no override, vertex slot 1 picks the second texture, green; override 0 then picks the
    // first, red, whatever the slot.
    EXPECT_TRUE(Near(DrawModel(draw), {0, 255, 0, 255})) << "no override";
    draw.object.textureOverride = 0;
    EXPECT_TRUE(Near(DrawModel(draw), {255, 0, 0, 255})) << "override 0";
}

// Indices come from the model's data and the object's override; past either
// end of the 45 object textures they are kept to the nearest one.
TEST_F(ModelTest, TextureIndicesOutsideTheArrayAreKeptInside)
{
    ModelDraw draw;
    // The entries between the first and the last stay empty and are filled with the missing
    // texture.
    draw.textures.resize(kObjectTextureCount);
    draw.textures.front() = Texture({255, 0, 0, 255});
    draw.textures.back() = Texture({0, 255, 0, 255});
    const Rgba first{255, 0, 0, 255};
    const Rgba last{0, 255, 0, 255};
    struct Case
    {
        int32_t vertexIndex;
        int32_t override;
        Rgba expected;
    };
    // Both sources are clamped: 100 and 45 reach the last entry, −7 the first, and 1 << 20 the
    // last. A set override wins even over vertex index 44.
    const Case cases[] = {
        {100, kNoTextureOverride, last},
        {45, kNoTextureOverride, last},
        {-7, kNoTextureOverride, first},
        {0, 45, last},
        {0, 1 << 20, last},
        {44, 0, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertexIndex << ", override " << c.override);
        draw.textureSlot = c.vertexIndex;
        draw.object.textureOverride = c.override;
        EXPECT_TRUE(Near(DrawModel(draw), c.expected));
    }
}

TEST_F(ModelTest, AnEmptyTextureIsDrawnAsTheMissingTexture)
{
    ModelDraw draw;
    draw.textures = {vk::DescriptorImageInfo(), Texture({0, 255, 0, 255})};
    draw.textureSlot = 0;
    // Slot 0 is empty, so the missing texture's colour at the centre is expected instead of the
    // green in slot 1.
    EXPECT_TRUE(Near(DrawModel(draw), {255, 0, 220, 255}));
}

TEST_F(ModelTest, ReflectionsSampleTheEnvironmentMap)
{
    ModelDraw draw;
    draw.textures = {Texture({255, 0, 0, 255})};
    draw.envMaps = {Texture({0, 0, 0, 255}), Texture({0, 0, 255, 255})};
    draw.object.envMapIndex = 1;
    draw.object.envMapScale = 1.0f;
    draw.object.flags = kReflectionMode1Flag;
    // Index 1 selects the blue map, which in mode 1 replaces the red texture.
    EXPECT_TRUE(Near(DrawModel(draw), {0, 0, 255, 255})) << "mode 1: the environment map alone";
    // Mode 2 adds the map in proportion to the normal's height.
    draw.object.flags = kReflectionMode2Flag;
    draw.normal = {0.0f, 0.6f, -0.8f};
    // A normal with height 0.6 adds 0.6 of the blue map in linear light to the red texture; the
    // sum is then encoded.
    EXPECT_TRUE(Near(DrawModel(draw), {255, 0, Encode(0.6f), 255}));
    draw.normal = {0.0f, -0.6f, -0.8f};
    EXPECT_TRUE(Near(DrawModel(draw), {255, 0, 0, 255})) << "a normal facing down adds nothing";
    // Without a map the object shows its texture, also in mode 1.
    draw.envMaps.clear();
    // With no maps and index −1, the texture shows alone even with mode 1 set.
    draw.object.envMapIndex = -1;
    draw.object.flags = kReflectionMode1Flag;
    EXPECT_TRUE(Near(DrawModel(draw), {255, 0, 0, 255})) << "no environment map";
}

TEST_F(ModelTest, DepthTestAndWriteAreSetPerDraw)
{
    ModelDraw draw;
    draw.textures = {Texture({255, 0, 0, 255})};
    // The model at depth 0.5 lies behind a cleared depth of 0.25, so with the test on the blue
    // clear stays.
    EXPECT_TRUE(Near(DrawModel(draw, 0.25f), {0, 0, 255, 255})) << "depth test on";
    draw.depthTest = false;
    EXPECT_TRUE(Near(DrawModel(draw, 0.25f), {255, 0, 0, 255})) << "depth test off";

    ModelDraw behind;
    behind.textures = {Texture({0, 255, 0, 255})};
    behind.z = 0.7f;
    // Red at 0.5 is recorded first and green at 0.7 after it. If red writes depth, green fails the
    // test and red stays; without the write, green passes against the cleared 1.0 and covers red.
    for (bool write : {true, false}) {
        draw.depthTest = true;
        draw.depthWrite = write;
        vk::CommandBuffer commands = target->Begin(kBlue);
        RecordModel(commands, draw);
        RecordModel(commands, behind);
        target->End(commands);
        EXPECT_TRUE(Near(target->Pixel(kCentre, kCentre),
                         write ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}))
            << "depth write " << write;
    }
}

TEST_F(ModelTest, ModelsAreFogged)
{
    SceneFog fog;
    fog.enabled = true;
    fog.colour = {1.0f, 1.0f, 1.0f};
    fog.table.fill(0.0f);
    fog.table[32] = 0.5f;
    SetScene(MakeSceneUbo(SceneCamera{}, {}, fog));
    ModelDraw draw;
    draw.textures = {Texture({0, 0, 0, 255})};
    // Clip depth 512 (entry 32) at clip w 1024.
    constexpr float kDepth = 512.0f;
    constexpr float kW = 1024.0f;
    draw.z = kDepth;
    // Scales x, y and w by 1024 and leaves z. A vertex (±1, ±1, 512, 1) becomes (±1024, ±1024,
    // 512, 1024): the corners stay at ±1, depth 0.5, and entry 32's factor 0.5 applies to white
    // fog over black.
    draw.object.model = {kW, 0, 0, 0, 0, kW, 0, 0, 0, 0, 1, 0, 0, 0, 0, kW};
    EXPECT_TRUE(Near(DrawModel(draw), {Encode(0.5f), Encode(0.5f), Encode(0.5f), 255}));
}

// ---- The swap chain ----

class SwapChainPipelineTest : public DrawingTest
{
};

TEST_F(SwapChainPipelineTest, PipelinesDrawIntoTheMultisampledSwapChain)
{
    // The display setting asks for four samples, and all three programs are built against the swap
    // chain's render pass with its sample count.
    StartDrawing("msaa_samples = 4");
    {
        VkeRenderer renderer(*window, *device, *config);
        const VkeSwapChain& swapChain = renderer.GetSwapChain();
        ASSERT_EQ(swapChain.GetSampleCount(), vk::SampleCountFlagBits::e4);
        const Program blit =
            Build(ShaderProgram::Blit, swapChain.GetRenderPass(), swapChain.GetSampleCount());
        const Program quad =
            Build(ShaderProgram::WorldQuad, swapChain.GetRenderPass(), swapChain.GetSampleCount());
        const Program model =
            Build(ShaderProgram::Model, swapChain.GetRenderPass(), swapChain.GetSampleCount());
        EXPECT_TRUE(quad.pipeline->GetPipeline());
        EXPECT_TRUE(model.pipeline->GetPipeline());
        const vk::DescriptorImageInfo red = Texture({255, 0, 0, 255});
        // A null command buffer means this pass has no frame to record, so it is skipped.
        for (int frame = 0; frame < 4; ++frame) {
            SDL_PumpEvents();
            vk::CommandBuffer commands = renderer.BeginFrame();
            if (!commands) {
                continue;
            }
            renderer.BeginSwapChainRenderPass(commands);
            RecordBlit(commands, blit, red, 1.0f);
            renderer.EndSwapChainRenderPass(commands);
            renderer.EndFrame();
        }
        // The device is idle before the window's pixel is read through X11.
        device->WaitIdle();
        test::XWindowControl x11;
        ASSERT_TRUE(x11.Connected());
        ASSERT_TRUE(x11.FindWindow("Corvane GPU test"));
        // The red blit covers the whole window, so this pixel must be pure red.
        EXPECT_EQ(x11.ReadPixel(160, 120), 0xFF0000u);
    }
}

// The blit of one cell of a grid over the whole target.
BlitUbo GridCellBlit(uint32_t column, uint32_t row, uint32_t columns, uint32_t rows)
{
    // Cells split the target evenly. Column 3, row 2 of a 10×15 grid gives left −0.4, right −0.2,
    // top 1 − 4/15 ≈ 0.733 and bottom 0.6.
    const float left = -1.0f + 2.0f * static_cast<float>(column) / static_cast<float>(columns);
    const float right = left + 2.0f / static_cast<float>(columns);
    const float top = 1.0f - 2.0f * static_cast<float>(row) / static_cast<float>(rows);
    const float bottom = top - 2.0f / static_cast<float>(rows);
    // The texture coordinates are copied from the whole-target blit, so each cell shows the whole
    // texture.
    BlitUbo ubo = kWholeTargetBlit;
    ubo.corners = {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    return ubo;
}

// A frame loop that keeps the GPU busy (150 blits a frame, a resize half-way), under the
// synchronisation checks: reusing a frame slot before its fence has signalled, or destroying the
// old swap chain before the device is idle, is reported.
TEST_F(SwapChainPipelineTest, ABusyFrameLoopWithAResizeIsCleanUnderSynchronisationChecks)
{
    // This is set before StartDrawing, so the GPU started there already sees it.
    const test::ScopedEnv checks("VK_LAYER_ENABLES",
                                 "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
    // The synchronisation checks leave allocations of their own behind; kept
    // loaded, the layer's library is named in the leak report and suppressed
    // by that name (cmake/SanitizerDefaults.cpp).
    ASSERT_NE(dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE), nullptr);
    constexpr uint32_t kGridColumns = 10;
    constexpr uint32_t kGridRows = 15;
    // 150 blits a frame, one per cell, each with its own set and block element.
    constexpr uint32_t kBlitsPerFrame = kGridColumns * kGridRows;
    constexpr int kFrames = 40;
    constexpr int kResizeFrame = 20;
    // Passes that draw nothing do not count as drawn, so this limit ends the loop if frames stop
    // coming.
    constexpr int kMaxPasses = 200;
    StartDrawing();
    {
        VkeRenderer renderer(*window, *device, *config);
        // Pipelines are built once, against the first swap chain.
        const Program blit = Build(ShaderProgram::Blit, renderer.GetSwapChain().GetRenderPass(),
                                   renderer.GetSwapChain().GetSampleCount());
        const vk::DescriptorImageInfo red = Texture({255, 0, 0, 255});
        // Per frame slot, as the Application keeps them: the blocks and a pool
        // of sets reset when the slot records again.
        std::vector<std::unique_ptr<VkeBuffer>> blocks;
        // One block buffer and one allocator for each frame slot, so writing this slot's data
        // leaves a frame still in flight on another slot untouched.
        std::vector<std::unique_ptr<VkeDescriptorAllocator>> allocators;
        for (uint32_t slot = 0; slot < MaxFramesInFlight; ++slot) {
            blocks.push_back(std::make_unique<VkeBuffer>(
                *device, sizeof(BlitUbo), kBlitsPerFrame, vk::BufferUsageFlagBits::eUniformBuffer,
                vk::MemoryPropertyFlagBits::eHostVisible,
                device->GetProperties().limits.minUniformBufferOffsetAlignment,
                AllocationMapped | AllocationHostSequentialWrite));
            allocators.push_back(VkeDescriptorAllocator::Builder(*device)
                                     .AddPoolRatio(vk::DescriptorType::eCombinedImageSampler, 1.0f)
                                     .AddPoolRatio(vk::DescriptorType::eUniformBuffer, 1.0f)
                                     .Build());
        }
        int drawn = 0;
        // The resize counts as done once the extent is 400×300 and no resize is still pending.
        auto resized = [&] {
            return renderer.GetSwapChain().GetExtent() == vk::Extent2D{400, 300} &&
                   !window->WasResized();
        };
        // The loop runs until 40 frames are drawn and the resize is done, or 200 passes have been
        // made.
        for (int pass = 0; pass < kMaxPasses && (drawn < kFrames || !resized()); ++pass) {
            // drawn stays 20 through passes that draw nothing, so the size may be set on several
            // passes.
            if (drawn == kResizeFrame) {
                SDL_SetWindowSize(window->GetSdlWindow(), 400, 300);
            }
            SDL_PumpEvents();
            const vk::CommandBuffer commands = renderer.BeginFrame();
            if (!commands) {
                continue;
            }
            const uint32_t slot = renderer.GetFrameIndex();
            // Reset only after BeginFrame has handed back the slot, which frees the sets from the
            // slot's previous frame.
            allocators[slot]->Reset();
            for (uint32_t i = 0; i < kBlitsPerFrame; ++i) {
                const BlitUbo cell =
                    GridCellBlit(i % kGridColumns, i / kGridColumns, kGridColumns, kGridRows);
                // Each cell fills its own element, and one Flush after the loop covers them all.
                blocks[slot]->WriteToIndex(&cell, i);
            }
            blocks[slot]->Flush();
            renderer.BeginSwapChainRenderPass(commands);
            for (uint32_t i = 0; i < kBlitsPerFrame; ++i) {
                // Each set points at element i of the slot's buffer and comes from the slot's
                // allocator.
                RecordBlit(commands, blit, red, 1.0f, blocks[slot]->DescriptorInfoForIndex(i),
                           *allocators[slot]);
            }
            renderer.EndSwapChainRenderPass(commands);
            renderer.EndFrame();
            ++drawn;
        }
        device->WaitIdle();
        // Skipped passes do not add to drawn, so reaching 40 shows the frames really were
        // recorded.
        EXPECT_GE(drawn, kFrames);
        EXPECT_EQ(renderer.GetSwapChain().GetExtent(), (vk::Extent2D{400, 300}));
    }
}

} // namespace
} // namespace cvn
