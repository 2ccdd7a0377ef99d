// The cost of one presented frame through the real frame code (SceneFrame) at
// 320x240 on lavapipe: 100, 500 and 2,000 world objects in view (a tenth of
// them blended), 100 polygon instances and 50 blits. Google Benchmark's CPU
// time is the main thread's; real time includes waiting for the GPU. The goal
// is 4.2 ms at 2,000 objects. Run it without the validation layer:
//   CVN_VALIDATION=off tests/support/with-display.sh build/release/bench/scene_frame_benchmark
#include "SceneFrameRig.h"
#include "SceneGpuFixture.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"
#include "scene/Blits.h"
#include "scene/GpuAssetServices.h"
#include "scene/PolyInstances.h"
#include "scene/SceneLookups.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace cvn;

constexpr int kPolygons = 100;
constexpr int kBlits = 50;
constexpr int kBlendedEvery = 10;
constexpr int kGridColumns = 50;
constexpr float kSpacing = 3.0f;
constexpr float kHalfSide = 1.0f;
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

fixtures::RomFolder BenchFolder()
{
    fixtures::RomFolder folder;
    folder.objects = {fixtures::FlatSquare("TILE", kHalfSide, 10000.0f)};
    folder.textures = {fixtures::MakeTexture("TILE", 10, 32, 32)};
    return folder;
}

// The scene tests' device, samplers and managers with the frame's rig on top.
class FrameBench : public test::SceneGpuTest
{
public:
    FrameBench()
    {
        SetUp();
        sandbox.Write("BENCH", BenchFolder());
        rig = std::make_unique<test::SceneFrameRig>(test::SceneFrameRigServices{
            *window, *device, *config, *samplers, *textureManager, *modelManager, *releases});
        LoadObjectLoader("BENCH");
    }
    ~FrameBench() override
    {
        rig.reset();
        TearDown();
    }
    FrameBench(const FrameBench&) = delete;
    FrameBench& operator=(const FrameBench&) = delete;
    void TestBody() override {}

    // Objects on a grid in front of the camera, every tenth blended; the
    // polygons and blits.
    void Populate(int objects)
    {
        constexpr float kCamera[3] = {0.0f, 0.0f, -200.0f};
        SetScreenCamera(kCamera, kIdentity, 1);
        const ObjectHandle tile = FindObject("TILE");
        const int rows = (objects + kGridColumns - 1) / kGridColumns;
        for (int i = 0; i < objects; ++i) {
            const float position[3] = {
                (static_cast<float>(i % kGridColumns) - kGridColumns / 2.0f) * kSpacing,
                (static_cast<float>(i / kGridColumns) - static_cast<float>(rows) / 2.0f) * kSpacing,
                static_cast<float>(i % 7)};
            const bool blended = i % kBlendedEvery == 0;
            const std::int32_t object =
                CreateObject(tile, position, kIdentity, 1, -1, blended ? kObjectAlwaysLate : 0);
            if (blended) {
                SetObjectAlpha(object, 128);
            }
        }
        ObjectHandle texture = 0;
        FindTexture("TILE", &texture);
        for (int i = 0; i < kPolygons; ++i) {
            const float x = static_cast<float>(i % 10) * 8.0f - 40.0f;
            const float y = static_cast<float>(i / 10) * 8.0f - 40.0f;
            const float corners[12] = {x, y, -5, x + 6, y, -5, x + 6, y + 6, -5, x, y + 6, -5};
            AddPolyInstance(i % 2 == 0 ? 4 : 3, texture, corners, 0xFFFFFF, 0);
        }
        for (int i = 0; i < kBlits; ++i) {
            const BlitPtr blit = CreateBlit("TILE", (i % 10) * 30, (i / 10) * 30, kFindThrow);
            blit->width = 24.0f;
            blit->height = 24.0f;
            blit->Commit();
        }
    }

    std::unique_ptr<test::SceneFrameRig> rig;
};

void PresentedFrame(benchmark::State& state)
{
    FrameBench bench;
    bench.Populate(static_cast<int>(state.range(0)));
    SceneFrame& frame = bench.rig->Frame();
    // The first frames upload the models and textures.
    for (int i = 0; i < 3; ++i) {
        frame.Render();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.Render());
    }
    state.counters["drawn"] =
        static_cast<double>(frame.World().Lists().opaque_count + frame.World().Lists().late_count);
}

BENCHMARK(PresentedFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
