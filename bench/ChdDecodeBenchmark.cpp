// Decoding a 64 MiB CHD drive image: every hunk through the reader, and the
// whole drive through ChdDriveImage in 1 MiB reads as extraction does. And
// the mount of a drive whose root holds 65,535 files, on 4 KiB hunks and on
// 16 MiB hunks (the largest the reader takes): the mount reads a 512-byte
// header block per file, so unless a read in the hunk already in the buffer
// is served from it, each block decodes a whole hunk again. The large-hunk
// mount should stay within a few times the small-hunk one.
//
// The fixture is made on first use: our writer builds a raw drive of
// game-like assets and chdman compresses it with its default codecs. It is
// kept in $CVN_BENCH_DIR (default: the temporary folder's corvane-bench) so
// that later runs, and chdman extracthd for comparison, use the same file.

#include "BenchFiles.h"
#include "chd/ChdReader.h"
#include "fixtures/DriveFixtures.h"
#include "fixtures/DriveImageWriter.h"
#include "fixtures/PlainChd.h"
#include "setup/ArcadeFileSystem.h"
#include "setup/ChdDriveImage.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <fstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using bench::BenchFolder;
using bench::RunChdman;

constexpr uint64_t kDriveBytes = 64ull << 20;
constexpr uint64_t kReadBytes = 1ull << 20;
// Files in the large directory: as many as a directory record walk takes.
constexpr uint32_t kDirectoryFiles = 65535;
constexpr int64_t kSmallHunkBytes = 4096;
constexpr int64_t kLargeHunkBytes = 16 << 20;

const fs::path& Fixture()
{
    static const fs::path chd = [] {
        fs::path folder = BenchFolder();
        fs::path path = folder / "drive-64mib.chd";
        if (!fs::exists(path)) {
            fs::create_directories(folder);
            fs::path raw = folder / "drive-64mib.img";
            std::string image = fixtures::MakeLargeDrive(kDriveBytes).image;
            std::ofstream(raw, std::ios::binary)
                .write(image.data(), static_cast<std::streamsize>(image.size()));
            RunChdman(raw, path);
        }
        return path;
    }();
    return chd;
}

void ChdReadEveryHunk(benchmark::State& state)
{
    ChdReader chd(Fixture().string());
    const ChdHeader& header = chd.Header();
    std::vector<uint8_t> hunk(header.hunkBytes);
    for (auto _ : state) {
        for (uint32_t number = 0; number < header.hunkCount; ++number) {
            chd.ReadHunk(number, hunk);
        }
        benchmark::DoNotOptimize(hunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * header.hunkCount *
                            header.hunkBytes);
}
BENCHMARK(ChdReadEveryHunk)->Unit(benchmark::kMillisecond);

void ChdDriveImageReadWhole(benchmark::State& state)
{
    ChdDriveImage image(Fixture());
    std::vector<uint8_t> piece(kReadBytes);
    for (auto _ : state) {
        for (uint64_t offset = 0; offset < image.Size(); offset += kReadBytes) {
            uint64_t length = std::min(kReadBytes, image.Size() - offset);
            image.Read(piece, offset, length);
        }
        benchmark::DoNotOptimize(piece.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.Size()));
}
BENCHMARK(ChdDriveImageReadWhole)->Unit(benchmark::kMillisecond);

// The large-directory drive as a CHD of plain hunks (chdman writes no hunks
// above 1 MiB), made once per hunk size.
fs::path DirectoryDrive(uint32_t hunkBytes)
{
    fs::path folder = BenchFolder();
    fs::path path = folder / fmt::format("directory-{}.chd", hunkBytes);
    if (!fs::exists(path)) {
        fs::create_directories(folder);
        fixtures::DriveImageWriter writer;
        for (uint32_t file = 0; file < kDirectoryFiles; ++file) {
            writer.AddFile(fmt::format("file{:05}.rom", file), "x");
        }
        std::string chd = fixtures::MakePlainChd(writer.Build(), hunkBytes);
        std::ofstream(path, std::ios::binary)
            .write(chd.data(), static_cast<std::streamsize>(chd.size()));
    }
    return path;
}

void MountLargeDirectory(benchmark::State& state)
{
    const fs::path path = DirectoryDrive(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        ArcadeFileSystem drive(std::make_unique<ChdDriveImage>(path));
        benchmark::DoNotOptimize(&drive);
    }
}
BENCHMARK(MountLargeDirectory)
    ->ArgName("hunk_bytes")
    ->Arg(kSmallHunkBytes)
    ->Arg(kLargeHunkBytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace cvn

BENCHMARK_MAIN();
