// Texture decoding speed, for the record: a whole folder of large textures in
// every format decoded from textures.rom, and the texel decoder alone per
// format.

#include "assets/ObjectLoader.h"
#include "assets/TexelDecoder.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace cvn {
namespace {

// DecodeLevel's registration lists these same values through DenseRange(1, 4) and DenseRange(9,
// 11).
constexpr std::uint8_t kFormats[] = {1, 2, 3, 4, 9, 10, 11};
constexpr std::uint16_t kSide = 256;
// 256 down to 1: nine levels.
constexpr std::uint8_t kLargeLod = 8;
// With the seven formats this puts 56 textures of 256x256 in the folder.
constexpr int kTexturesPerFormat = 8;

fixtures::RomFolder LargeTextureSet()
{
    fixtures::RomFolder folder;
    for (std::uint8_t format : kFormats) {
        for (int i = 0; i < kTexturesPerFormat; ++i) {
            folder.textures.push_back(fixtures::MakeTexture(fmt::format("T{}_{}", format, i),
                                                            format, kSide, kSide, 0, kLargeLod));
        }
    }
    return folder;
}

void DecodeFolder(benchmark::State& state)
{
    fixtures::AssetSandbox sandbox;
    const fixtures::RomFolder folder = LargeTextureSet();
    sandbox.Write("BENCH", folder);
    // The byte rate is measured on the texel bytes held in the fixture, not on the decoded output.
    std::int64_t fileBytes = 0;
    for (const fixtures::RomTexture& texture : folder.textures) {
        fileBytes += static_cast<std::int64_t>(texture.texels.size());
    }
    for (auto _ : state) {
        // A fresh loader each iteration means every timed pass reads the directory as well as
        // decoding all textures.
        ObjectLoader loader(0, "BENCH", false);
        loader.LoadDirectory();
        loader.GetTextureLoader().DecodeAll();
        // Reading slot 0's levels keeps the decoding from being optimised away.
        benchmark::DoNotOptimize(loader.GetTextureLoader().GetEntrySlot(0).levels.data());
    }
    state.SetBytesProcessed(state.iterations() * fileBytes);
}
BENCHMARK(DecodeFolder)->Unit(benchmark::kMillisecond);

void DecodeLevel(benchmark::State& state)
{
    const auto format = static_cast<std::uint8_t>(state.range(0));
    const fixtures::RomTexture texture = fixtures::MakeTexture("L", format, kSide, kSide);
    // Each call decodes one 256x256 level, 65,536 texels, which SetItemsProcessed counts as items.
    const std::size_t texels = std::size_t{kSide} * kSide;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DecodeTexels(format, texture.texels, texels, texture.ncc, 0x123456).data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texels));
}
BENCHMARK(DecodeLevel)->DenseRange(1, 4)->DenseRange(9, 11);

} // namespace
} // namespace cvn

BENCHMARK_MAIN();
