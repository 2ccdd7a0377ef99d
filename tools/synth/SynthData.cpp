/*
 * Writes the synthetic Data folder and packs it into two drive images. WriteSyntheticData runs
 * every content writer, adds the drone weights, then pads each file below the top level to whole
 * blocks; the image functions read that folder back, so it must be written first. Files under
 * CARS/DRONES go only in the earlier image, all other files in subfolders only in the main one,
 * and top-level files (the audio ROMs) in neither, being copied beside the images instead.
 */
#include "synth/SynthData.h"

#include "fixtures/DriveImageWriter.h"
#include "fixtures/DroneWeightsWriter.h"
#include "setup/ArcadeDriveFormat.h"
#include "setup/AssetInstaller.h"
#include "support/TempDir.h"
#include "synth/SynthAssets.h"
#include "synth/SynthAudio.h"
#include "synth/SynthTracks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace cvn::synth {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDroneWeightsFile = "DRONETEST/temp0.rom";
constexpr const char* kDronesFolder = "CARS/DRONES";

// Drone rank r leans on the leader path, the faster ranks a little more.
fixtures::DroneWeights Weights()
{
    // Rank r puts 1 - 0.05r on the first weight and the rest on the second, e.g. rank 2 gives 0.9
    // and 0.1; every block gets the same rows.
    fixtures::DroneWeights weights{};
    for (auto& block : weights) {
        for (std::size_t rank = 0; rank < block.size(); ++rank) {
            const float lean = 1.0f - 0.05f * static_cast<float>(rank);
            block[rank] = {lean, 1.0f - lean, 0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    return weights;
}

// The drive keeps whole blocks, and the installer extracts a file as its whole
// blocks: each file in a folder is written that way here too, so that the
// files the installer extracts are the files written.
void PadToWholeBlocks(const fs::path& data)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().parent_path() == data) {
            continue;
        }
        const std::uintmax_t size = entry.file_size();
        // With 512-byte blocks a 1000-byte file has a 488-byte tail and is zero-filled to 1024;
        // empty files and exact multiples are not rewritten.
        const std::uintmax_t tail = size % kDriveBlockBytes;
        if (tail != 0) {
            std::string bytes = test::ReadFile(entry.path());
            bytes.resize(static_cast<std::size_t>(size + kDriveBlockBytes - tail), '\0');
            test::WriteFile(entry.path(), bytes);
        }
    }
}

// Files under data by their "/" paths, sorted, those under `folder` only or
// all but those.
std::vector<std::string> FilesOf(const fs::path& data, const std::string& folder, bool inside)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string path = entry.path().lexically_relative(data).generic_string();
        if (path.find('/') == std::string::npos) {
            continue; // the audio ROMs travel beside the drive
        }
        // A starts-with test on folder plus "/", so a path under CARS/DRONESX would not count as
        // inside.
        const bool under = path.rfind(folder + "/", 0) == 0;
        if (under == inside) {
            files.push_back(path);
        }
    }
    // Sorting makes the image's file order independent of the order the directory walk yields.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ImageOf(const fs::path& data, const std::vector<std::string>& files)
{
    fixtures::DriveImageWriter writer;
    for (const std::string& file : files) {
        writer.AddFile(file, test::ReadFile(data / file));
    }
    return writer.Build();
}

// chdman createhd, its output silenced; false when it is missing or fails.
bool MakeChd(const fs::path& raw, const fs::path& chd)
{
    std::string input = raw.string();
    std::string output = chd.string();
    // argv points into these strings, so they must outlive the spawn.
    std::array<std::string, 7> words{"chdman", "createhd", "-f", "-i", input, "-o", output};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr are opened on /dev/null; this process's own streams are
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "chdman", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A non-zero result means no child was started, for example when chdman cannot be found.
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // Only a normal exit with status 0 counts; termination by a signal also returns false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

void WriteSyntheticData(const fs::path& data, std::uint32_t seed)
{
    fs::create_directories(data);
    WriteFrontEndFolders(data, seed);
    WriteTracks(data, seed);
    WriteCarFolders(data, seed);
    test::WriteFile(data / kDroneWeightsFile, fixtures::DroneWeightsFile(Weights()));
    WriteAudioRoms(data, seed);
    // Runs last, so every file the writers above produced is padded before any image reads it.
    PadToWholeBlocks(data);
}

std::string MainDriveImage(const fs::path& data)
{
    return ImageOf(data, FilesOf(data, kDronesFolder, false));
}

std::string EarlierDriveImage(const fs::path& data)
{
    return ImageOf(data, FilesOf(data, kDronesFolder, true));
}

DriveFiles WriteDriveFiles(const fs::path& data, const fs::path& folder)
{
    DriveFiles files;
    files.mainRaw = folder / "tidekeep.img";
    files.earlierRaw = folder / "tidash.img";
    test::WriteFile(files.mainRaw, MainDriveImage(data));
    test::WriteFile(files.earlierRaw, EarlierDriveImage(data));
    const fs::path mainChd = folder / "tidekeep.chd";
    const fs::path earlierChd = folder / "tidash.chd";
    // Both CHD fields stay empty unless both conversions succeed; the second is not tried once the
    // first fails.
    if (MakeChd(files.mainRaw, mainChd) && MakeChd(files.earlierRaw, earlierChd)) {
        files.mainChd = mainChd;
        files.earlierChd = earlierChd;
    }
    for (const AssetId id : {AssetAudioU62, AssetAudioU61, AssetAudioU53, AssetAudioU49}) {
        const char* name = AudioRomFileName(id);
        // Copied from the top of data, overwriting any earlier copy in folder.
        fs::copy_file(data / name, folder / name, fs::copy_options::overwrite_existing);
    }
    return files;
}

} // namespace cvn::synth
