// corvane-synth: writes a made-up but complete set of the arcade's data, so
// the game can run (and be tested) without the real files.
//
//   corvane-synth [--out FOLDER] [--seed N] [--drive]
//
// FOLDER/Data receives every asset folder, the track files, the drone weights
// and the four audio ROMs. --drive also writes the arcade drive images that
// hold them (tidekeep.img and tidash.img, and .chd copies when chdman is
// installed) with the audio ROMs beside them in FOLDER: the files the setup
// wizard asks for.

#include "synth/SynthData.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: corvane-synth [--out FOLDER] [--seed N] [--drive]\n"
    "Writes a synthetic Data folder into FOLDER/Data (default: synthetic/Data);\n"
    "--drive also writes the drive images and audio ROMs into FOLDER.\n";

struct Options
{
    std::string out = "synthetic";
    std::uint32_t seed = 1;
    bool drive = false;
};

bool ParseSeed(std::string_view text, std::uint32_t& seed)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, seed);
    return error == std::errc{} && at == end;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (word == "--seed" && hasValue) {
            if (!ParseSeed(argv[++i], options.seed)) {
                return false;
            }
        } else if (word == "--drive") {
            options.drive = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    try {
        const std::filesystem::path folder = options.out;
        const std::filesystem::path data = folder / "Data";
        cvn::synth::WriteSyntheticData(data, options.seed);
        std::printf("Wrote %s\n", data.string().c_str());
        if (options.drive) {
            const cvn::synth::DriveFiles files = cvn::synth::WriteDriveFiles(data, folder);
            std::printf("Wrote %s and %s%s\n", files.mainRaw.string().c_str(),
                        files.earlierRaw.string().c_str(),
                        files.mainChd.empty() ? " (chdman not found: no CHD files)"
                                              : " with their CHD files");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
