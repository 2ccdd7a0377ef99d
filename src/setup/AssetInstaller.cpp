/*
 * Checks the files a user picks for each setup role and installs them into the target folder.
 * Verify runs a chain of steps (size, CRC-32 against a checksum table, opening as a CHD, mounting
 * the arcade file system), and each failed step adds one sentence to message_. AddSource keeps
 * accepted paths by id. CopyAudioRom, CheckRoom and Extract later fetch them through Source and
 * OpenDrive. The fixed folder and file lists build InstalledFiles, which feeds both the room check
 * and the extraction, so both cover the same paths. Files extracted short are kept per drive in
 * shortFiles_, and ShortFiles joins them in id order.
 */
#include "setup/AssetInstaller.h"

#include "assets/AssetFileNames.h"
#include "assets/AssetPaths.h"
#include "core/AtomicFileWriter.h"
#include "setup/ChdDriveImage.h"
#include "setup/FreeSpace.h"
#include "setup/OpenDriveImage.h"

#include <boost/crc.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// The CRC is taken over 64 KiB reads, so a ROM is never held whole in memory.
constexpr size_t kCrcBufferBytes = 65536;
// 12 cars times 8 colours gives the 96 car folders of InstalledCarFolders.
constexpr uint32_t kCarCount = 12;
constexpr uint32_t kColourCount = 8;
constexpr uint32_t kDroneCount = 8;

// Each message is a full sentence; AppendMessage joins several with a space.
constexpr const char* kNotChd = "File was not a valid CHD file.";
constexpr const char* kNoFileSystem = "File did not have the correct file system.";
constexpr const char* kWrongSize =
    "Audio ROM was the incorrect file size and therefore could not be the correct file.";
constexpr const char* kUnreadable = "Failed to calculate checksum due an error reading the file.";
constexpr const char* kEarlierGame =
    "Audio ROM was from the original Tidewater Dash and will not work.";
constexpr const char* kWrongChecksum = "Audio ROM did not match the expected checksum.";

// The front-end folders hold their objects and textures; there is no MOVIE6.
const std::vector<std::string> kFrontEndFolders = {
    "STATIC",        "ATTRACT",       "HISCORE",       "SELECT",        "HUD",
    "REFLECT",       "LANG/LANG7",    "MOVIES/MOVIE1", "MOVIES/MOVIE2", "MOVIES/MOVIE3",
    "MOVIES/MOVIE4", "MOVIES/MOVIE5", "MOVIES/MOVIE7", "MOVIES/MOVIE8"};
constexpr std::array<const char*, 2> kModelFiles = {kObjectsFileName, kTexturesFileName};
constexpr std::array<const char*, 5> kTrackFiles = {kObjectsFileName, kTexturesFileName,
                                                    "roaddat.rom", "dpath.rom", "worlds.rom"};
constexpr uint32_t kTrackCount = 7;
constexpr const char* kDroneWeightsFile = "DRONETEST/temp0.rom";

// Relies on the four audio ids being consecutive (1..4); AssetEarlierDrive (5) falls outside.
bool IsAudioRom(AssetId id)
{
    return id >= AssetAudioU62 && id <= AssetAudioU49;
}

// Used in Source's error; an audio id gives its chip file name, e.g. "audio.u53", and an unnamed
// id such as 7 gives "asset 7".
std::string AssetName(AssetId id)
{
    switch (id) {
    case AssetMainDrive:
        return "the \"tidekeep\" drive image";
    case AssetEarlierDrive:
        return "the \"tidash\" drive image";
    default:
        return IsAudioRom(id) ? AudioRomFileName(id) : fmt::format("asset {}", uint32_t{id});
    }
}

// Each folder the writes of `files` make, as a write of its entries' bytes
// with nothing replaced.
std::vector<ReplacedBytes> FoldersMade(std::span<const ReplacedBytes> files,
                                       std::uint64_t blockBytes)
{
    // Keyed by missing folder, holding the names it will contain; the set merges files that share
    // a folder. Normalising first makes "A/./B" and "A/B" one key.
    std::map<fs::path, std::set<std::string>> entries;
    for (const ReplacedBytes& file : files) {
        fs::path path = file.target.lexically_normal();
        std::error_code error;
        // Climbs while the parent is missing: for /d/A/B/f.rom with only /d present, it records
        // f.rom under /d/A/B and B under /d/A, then stops at /d.
        while (path.has_relative_path() && path.has_parent_path() &&
               !fs::exists(path.parent_path(), error)) {
            entries[path.parent_path()].insert(path.filename().string());
            path = path.parent_path();
        }
    }
    std::vector<ReplacedBytes> folders;
    for (const auto& [folder, names] : entries) {
        const std::vector<std::string> list(names.begin(), names.end());
        // An empty target means the folder replaces nothing, so all its bytes count as new.
        folders.push_back({NewFolderBytes(list, blockBytes), {}});
    }
    return folders;
}

} // namespace

const std::vector<std::string>& InstalledFrontEndFolders()
{
    return kFrontEndFolders;
}

std::vector<std::string> InstalledTrackFolders()
{
    std::vector<std::string> folders;
    // Each track is followed by its mirror, giving 14 folders for tracks 1..7.
    for (uint32_t track = 1; track <= kTrackCount; ++track) {
        folders.push_back(fmt::format("TRACKS/TRACK{}", track));
        folders.push_back(fmt::format("TRACKS/MIRROR{}", track));
    }
    return folders;
}

std::vector<std::string> InstalledCarFolders()
{
    std::vector<std::string> folders;
    for (uint32_t car = 0; car < kCarCount; ++car) {
        for (uint32_t colour = 0; colour < kColourCount; ++colour) {
            folders.push_back(GetCarPath(car, colour));
        }
    }
    return folders;
}

std::vector<std::string> InstalledDroneFolders()
{
    std::vector<std::string> folders;
    for (uint32_t drone = 0; drone < kDroneCount; ++drone) {
        folders.push_back(GetDronePath(drone));
    }
    return folders;
}

std::vector<std::string> InstalledFiles(AssetId drive)
{
    std::vector<std::string> files;
    // Folder-major order keeps each folder's files adjacent, which lets ExtractFiles handle each
    // folder once.
    const auto add = [&](const std::vector<std::string>& folders,
                         std::span<const char* const> names) {
        for (const std::string& folder : folders) {
            for (const char* name : names) {
                files.push_back(folder + "/" + name);
            }
        }
    };
    // 14 front-end folders times 2, plus 14 track folders times 5, plus 96 car folders times 2,
    // plus the drone weights file, gives 291. The earlier drive gives 8 times 2, 16 files, and any
    // other id gives an empty list.
    if (drive == AssetMainDrive) {
        add(InstalledFrontEndFolders(), kModelFiles);
        add(InstalledTrackFolders(), kTrackFiles);
        add(InstalledCarFolders(), kModelFiles);
        files.emplace_back(kDroneWeightsFile);
    } else if (drive == AssetEarlierDrive) {
        add(InstalledDroneFolders(), kModelFiles);
    }
    return files;
}

AudioRomChecksums ShippedAudioRomChecksums()
{
    // With this empty table every audio id takes the logged, size-only path of
    // CheckAudioRomChecksum.
    return {};
}

const char* AudioRomFileName(AssetId id)
{
    // Indexed by id minus AssetAudioU62, so this order must match ids 1..4.
    static constexpr std::array<const char*, 4> kNames = {"audio.u62", "audio.u61", "audio.u53",
                                                          "audio.u49"};
    if (!IsAudioRom(id)) {
        throw std::invalid_argument("Not an audio ROM");
    }
    return kNames[id - AssetAudioU62];
}

std::string LowerCaseExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // Only ASCII A-Z change; every other byte stays as it is.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

AssetInstaller::AssetInstaller(fs::path targetFolder, AudioRomChecksums checksums)
    : targetFolder_(std::move(targetFolder)), checksums_(std::move(checksums))
{
}

void AssetInstaller::AppendMessage(std::string_view sentence)
{
    if (!message_.empty()) {
        message_ += ' ';
    }
    message_ += sentence;
}

bool AssetInstaller::Verify(AssetId id, const fs::path& path)
{
    // Cleared first, so Message() holds only the reasons for this file.
    message_.clear();
    if (IsAudioRom(id)) {
        // The size check comes first, so the CRC is only computed for a file of the right size.
        if (!HasAudioRomSize(path)) {
            return false;
        }
        std::optional<uint32_t> crc = ComputeCrc32(path);
        return crc && CheckAudioRomChecksum(id, path, *crc);
    }
    if (id == AssetMainDrive || id == AssetEarlierDrive) {
        // A CHD file is known by its name in any case or by its tag; one that
        // does not open says so besides lacking the file system.
        if (LowerCaseExtension(path) == ".chd" || IsChdImage(path)) {
            (void)IsValidChd(path);
        }
        // The CHD step only contributes its sentence; whether the file system mounts decides the
        // verdict.
        return HasDriveFileSystem(path);
    }
    // Any other id is refused with an empty message.
    return false;
}

void AssetInstaller::AddSource(AssetId id, fs::path path)
{
    // try_emplace leaves an existing entry untouched, so the first path given for an id stays.
    sources_.try_emplace(id, std::move(path));
}

bool AssetInstaller::IsValidChd(const fs::path& path)
{
    try {
        // Constructing the image is the whole test; it is closed again at the end of the try
        // block.
        ChdDriveImage image(path);
        return true;
    } catch (const std::exception&) {
        AppendMessage(kNotChd);
        return false;
    }
}

bool AssetInstaller::HasDriveFileSystem(const fs::path& path)
{
    try {
        // The mount runs every check of the file system; the result is thrown away.
        ArcadeFileSystem drive(OpenDriveImage(path));
        return true;
    } catch (const std::exception&) {
        AppendMessage(kNoFileSystem);
        return false;
    }
}

bool AssetInstaller::HasAudioRomSize(const fs::path& path)
{
    if (fs::file_size(path) != kAudioRomBytes) {
        AppendMessage(kWrongSize);
        return false;
    }
    return true;
}

std::optional<uint32_t> AssetInstaller::ComputeCrc32(const fs::path& path)
{
    try {
        std::ifstream file;
        file.exceptions(std::ios::failbit | std::ios::badbit);
        // Opening at the end lets tellg give the size; reading exactly that many bytes means only
        // a real read error trips the failbit exception.
        file.open(path, std::ios::binary | std::ios::ate);
        auto left = static_cast<uint64_t>(file.tellg());
        file.seekg(0);
        boost::crc_32_type crc;
        std::vector<char> buffer(kCrcBufferBytes);
        while (left > 0) {
            size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
            file.read(buffer.data(), static_cast<std::streamsize>(chunk));
            crc.process_bytes(buffer.data(), chunk);
            left -= chunk;
        }
        return crc.checksum();
    } catch (const std::exception&) {
        AppendMessage(kUnreadable);
        return std::nullopt;
    }
}

bool AssetInstaller::CheckAudioRomChecksum(AssetId id, const fs::path& path, uint32_t crc)
{
    auto values = checksums_.find(id);
    if (values == checksums_.end()) {
        // The CRC is logged as 8 hex digits so a chip's value can be added to the table.
        spdlog::info("{}: CRC-32 {:08X}; the chip's checksums are not known to this build, so its "
                     "size decides",
                     path.filename().string(), crc);
        return true;
    }
    if (crc == values->second.expected) {
        return true;
    }
    // A match with the earlier game's chip at the same position gets its own reason.
    AppendMessage(crc == values->second.earlier ? kEarlierGame : kWrongChecksum);
    return false;
}

const fs::path& AssetInstaller::Source(AssetId id) const
{
    auto found = sources_.find(id);
    if (found == sources_.end()) {
        throw std::runtime_error(fmt::format("No file was chosen for {}", AssetName(id)));
    }
    return found->second;
}

void AssetInstaller::CreateTargetFolder()
{
    if (!fs::exists(targetFolder_)) {
        fs::create_directories(targetFolder_);
    }
}

void AssetInstaller::CopyAudioRom(AssetId id)
{
    if (!IsAudioRom(id)) {
        throw std::invalid_argument("Invalid asset for copying");
    }
    const fs::path& source = Source(id);
    fs::path target = targetFolder_ / AudioRomFileName(id);
    // Setup run again on the files it copied: copying a file onto itself would
    // fail, and there is nothing to do.
    std::error_code error;
    // An error, such as a target that does not yet exist, leaves this false, so the copy goes
    // ahead.
    if (fs::equivalent(source, target, error)) {
        spdlog::info("{} is already in place", target.string());
        return;
    }
    // A new file renamed over the target: a link there is replaced, never
    // written through.
    CopyFileAtomically(source, target, ReplacedFile::ProgramCopy);
}

std::unique_ptr<ArcadeFileSystem> AssetInstaller::OpenDrive(AssetId id)
{
    const fs::path& source = Source(id);
    try {
        // The file was verified when chosen, so any failure here is reported as reopening it, with
        // its path and the cause.
        return std::make_unique<ArcadeFileSystem>(OpenDriveImage(source));
    } catch (const std::exception& e) {
        throw DriveImageUnreadable(
            fmt::format("{}: The file could not be opened again: {}", source.string(), e.what()));
    }
}

void AssetInstaller::Extract(AssetId id)
{
    if (id != AssetMainDrive && id != AssetEarlierDrive) {
        throw std::invalid_argument("Invalid asset for extracting");
    }
    // A retry starts the drive's list again.
    std::vector<ShortFile>& shortFiles = shortFiles_[id];
    // operator[] creates the drive's list, so a drive appears in ShortFiles once extracted even
    // with no short files; if extraction throws, the list keeps the short files found so far.
    shortFiles.clear();
    ExtractFiles(id, shortFiles);
}

std::vector<ShortFile> AssetInstaller::ShortFiles() const
{
    std::vector<ShortFile> all;
    for (const auto& [id, files] : shortFiles_) {
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

void AssetInstaller::ExtractFiles(AssetId id, std::vector<ShortFile>& shortFiles)
{
    std::unique_ptr<ArcadeFileSystem> drive = OpenDrive(id);
    // Each file's own folder is flushed with it; the entries of those folders
    // sit in their parents, up to the user folder that holds the data folder.
    const fs::path top = (targetFolder_ / "").parent_path().parent_path();
    std::set<fs::path> parents;
    fs::path madeFolder;
    for (std::string& path : InstalledFiles(id)) {
        const fs::path target = targetFolder_ / path;
        // The folder is made and its ancestors gathered only when it changes from the previous
        // file's.
        if (target.parent_path() != madeFolder) {
            madeFolder = target.parent_path();
            if (!fs::exists(madeFolder)) {
                fs::create_directories(madeFolder);
            }
            // Inserts each ancestor upward and stops after inserting top, at an ancestor already
            // in the set (its own ancestors are too), or after a root.
            for (fs::path folder = madeFolder.parent_path();
                 parents.insert(folder).second && folder != top && folder.has_relative_path();
                 folder = folder.parent_path()) {
            }
        }
        // A listed path missing from the drive throws here, leaving the files written before it.
        const ExtractedFile extracted = drive->ExtractFile(path, target);
        if (extracted.IsShort()) {
            shortFiles.push_back({std::move(path), extracted});
        }
    }
    // Flushed once each, after all files are written; the set holds each folder only once.
    for (const fs::path& folder : parents) {
        FlushFolder(folder);
    }
}

void AssetInstaller::CheckRoom()
{
    const FolderSpace space = ReadFolderSpace(targetFolder_);
    std::vector<ReplacedBytes> files;
    for (AssetId id : {AssetAudioU62, AssetAudioU61, AssetAudioU53, AssetAudioU49}) {
        if (HasSource(id)) {
            // A copy writes as many bytes as its source holds.
            files.push_back({fs::file_size(Source(id)), targetFolder_ / AudioRomFileName(id)});
        }
    }
    for (AssetId id : {AssetMainDrive, AssetEarlierDrive}) {
        if (!HasSource(id)) {
            continue;
        }
        std::unique_ptr<ArcadeFileSystem> drive = OpenDrive(id);
        // A listed file missing from the drive writes nothing; the
        // extraction names it.
        for (const std::string& path : InstalledFiles(id)) {
            if (const FileEntry* entry = drive->Lookup(path)) {
                // ExtractedBytes gives what ExtractEntry would write, whole blocks included,
                // without writing anything.
                files.push_back({drive->ExtractedBytes(*entry), targetFolder_ / path});
            }
        }
    }
    // The folders are made first and never given back: counting them all
    // before the files can only raise the peak.
    std::vector<ReplacedBytes> writes = FoldersMade(files, space.blockBytes);
    writes.insert(writes.end(), files.begin(), files.end());
    const uint64_t needed = PeakBytesNeeded(writes, space.blockBytes);
    // Nothing has been written yet, so refusing here leaves the target folder as it was.
    if (needed > space.freeBytes) {
        throw std::runtime_error(
            fmt::format("The game's files need {} of free space in \"{}\", and {} is free.",
                        FormatSize(needed), targetFolder_.string(), FormatSize(space.freeBytes)));
    }
}

} // namespace cvn
