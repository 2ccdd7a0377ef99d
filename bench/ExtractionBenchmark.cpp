// The setup's extraction of the main drive from a 512 MiB drive image, raw
// and CHD. Each reports, besides its time, `vs_read`: its throughput as a
// share of a plain sequential read of the whole image through the same kind
// of drive image (after a warm-up read, so the file is in the page cache for
// both). The goal is at least 0.5. A raw image reads at memory speed from
// the page cache, so its extraction is bound by writing the files; a CHD
// image reads at the speed its hunks decode, which bounds both.
//
// The fixtures are made on first use: our writer builds the raw drive with
// every file the installer extracts, and chdman compresses it with its
// default codecs. They are kept in $CVN_BENCH_DIR (default: the temporary
// folder's corvane-bench) for later runs.

#include "BenchFiles.h"
#include "fixtures/DriveFixtures.h"
#include "setup/AssetInstaller.h"
#include "setup/OpenDriveImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::BenchFolder;
using bench::RunChdman;

constexpr uint64_t kDriveBytes = 512ull << 20;
constexpr uint64_t kReadBytes = 1ull << 20;
// The main drive's files, about this long each, fill the 512 MiB.
constexpr uint64_t kFileBytes = kDriveBytes / 300;

fs::path Fixture(bool chd)
{
    static const fs::path folder = [] {
        fs::path folder = BenchFolder();
        fs::path raw = folder / "install-512mib.img";
        if (!fs::exists(raw)) {
            fs::create_directories(folder);
            std::string image =
                fixtures::MakeInstallDriveImage(fixtures::MainDriveInstallPaths(), kFileBytes);
            std::ofstream(raw, std::ios::binary)
                .write(image.data(), static_cast<std::streamsize>(image.size()));
        }
        if (!fs::exists(folder / "install-512mib.chd")) {
            RunChdman(raw, folder / "install-512mib.chd");
        }
        return folder;
    }();
    return folder / (chd ? "install-512mib.chd" : "install-512mib.img");
}

// Bytes per second of one sequential read of the whole image, after a first
// read that warms the page cache.
double SequentialReadRate(const fs::path& path)
{
    std::unique_ptr<DriveImage> image = OpenDriveImage(path);
    std::vector<uint8_t> piece(kReadBytes);
    auto readAll = [&] {
        for (uint64_t offset = 0; offset < image->Size(); offset += kReadBytes) {
            uint64_t length = std::min(kReadBytes, image->Size() - offset);
            image->Read(piece, offset, length);
        }
        benchmark::DoNotOptimize(piece.data());
    };
    readAll();
    Clock::time_point start = Clock::now();
    readAll();
    std::chrono::duration<double> seconds = Clock::now() - start;
    return static_cast<double>(image->Size()) / seconds.count();
}

uint64_t FolderBytes(const fs::path& folder)
{
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return bytes;
}

void ExtractMainDrive(benchmark::State& state, bool chd)
{
    const fs::path drive = Fixture(chd);
    const double readRate = SequentialReadRate(drive);
    const fs::path target = BenchFolder() / "extracted";
    fs::remove_all(target);
    uint64_t extracted = 0;
    for (auto _ : state) {
        AssetInstaller installer(target, {});
        installer.AddSource(AssetMainDrive, drive);
        installer.Extract(AssetMainDrive);
        state.PauseTiming();
        extracted = FolderBytes(target);
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * extracted));
    state.counters["read_rate"] =
        benchmark::Counter(readRate, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    // Divided by the time taken: the extraction's rate over the read's.
    state.counters["vs_read"] = benchmark::Counter(
        static_cast<double>(extracted) * static_cast<double>(state.iterations()) / readRate,
        benchmark::Counter::kIsRate);
}

void ExtractRaw(benchmark::State& state)
{
    ExtractMainDrive(state, false);
}
BENCHMARK(ExtractRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ExtractChd(benchmark::State& state)
{
    ExtractMainDrive(state, true);
}
BENCHMARK(ExtractChd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace cvn

BENCHMARK_MAIN();
