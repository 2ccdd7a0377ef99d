#pragma once
// The working half of the first-run setup: checks each file the user picks
// for its role (the arcade drive, one of the four audio ROMs, the earlier
// game's drive), keeps the accepted ones, and at the end copies the audio ROMs
// and extracts the game's files from the drives into the target folder.
//
// What is written, and where, comes only from the fixed lists here, never
// from names found on a drive. Drive images are known by their contents, so a
// CHD file is read as one whatever the case of its extension.

#include "setup/ArcadeFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cvn {

enum AssetId : uint32_t
{
    AssetMainDrive = 0, // the "tidekeep" drive, CHD or raw
    AssetAudioU62 = 1,
    AssetAudioU61 = 2,
    AssetAudioU53 = 3,
    AssetAudioU49 = 4,
    AssetEarlierDrive = 5, // the optional "tidash" drive of the earlier game
};

inline constexpr uint64_t kAudioRomBytes = 0x200000;

// CRC-32 values of one audio chip: this game's, and that of the chip at the
// same board position in the earlier game, which will not work here.
struct AudioRomChecksum
{
    uint32_t expected = 0;
    uint32_t earlier = 0;
};
using AudioRomChecksums = std::map<AssetId, AudioRomChecksum>;

// The values the program ships with. The chips' values are not known to this
// build, so the table is empty and the audio ROMs are checked by size alone;
// each chip's pair belongs here once it is known.
AudioRomChecksums ShippedAudioRomChecksums();

// The folders extraction writes under the target folder: the front-end
// folders (objects.rom and textures.rom), each track followed by its mirror
// (also roaddat.rom, dpath.rom and worlds.rom), every car colour, and from
// the earlier game's drive the drones.
[[nodiscard]] const std::vector<std::string>& InstalledFrontEndFolders();
[[nodiscard]] std::vector<std::string> InstalledTrackFolders();
[[nodiscard]] std::vector<std::string> InstalledCarFolders();
[[nodiscard]] std::vector<std::string> InstalledDroneFolders();

// The files extraction writes from a drive (AssetMainDrive: 291 files,
// AssetEarlierDrive: 16), in the order it writes them, as paths on the drive
// and under the target folder alike ("TRACKS/TRACK1/dpath.rom").
[[nodiscard]] std::vector<std::string> InstalledFiles(AssetId drive);

// "audio.u62" for AssetAudioU62 .. "audio.u49" for AssetAudioU49.
const char* AudioRomFileName(AssetId id);

// A path's extension with A-Z lowered: "X.CHD" gives ".chd".
std::string LowerCaseExtension(const std::filesystem::path& path);

// A listed file whose extents on the drive hold less than its size: it was
// extracted short, and the game may fail to load it.
struct ShortFile
{
    std::string path; // on the drive, e.g. "TRACKS/TRACK1/dpath.rom"
    ExtractedFile extracted;
};

// A drive image accepted earlier that can no longer be opened (moved or
// damaged since it was chosen). The message names the file and the reason.
class DriveImageUnreadable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class AssetInstaller
{
public:
    // Audio ids missing from `checksums` pass their checksum step once their
    // size is right; their CRC-32 is logged instead.
    AssetInstaller(std::filesystem::path targetFolder, AudioRomChecksums checksums);

    // Checks the file for the role of `id`; the reasons for a refusal, as
    // sentences, are then in Message(). A file whose size cannot be read
    // throws the file-system error of "file_size".
    [[nodiscard]] bool Verify(AssetId id, const std::filesystem::path& path);
    const std::string& Message() const { return message_; }

    // Keeps an accepted file for `id`; an id keeps the first file it gets.
    void AddSource(AssetId id, std::filesystem::path path);
    bool HasSource(AssetId id) const { return sources_.contains(id); }
    const std::filesystem::path& TargetFolder() const { return targetFolder_; }

    // Creates the target folder and its parents unless it exists.
    void CreateTargetFolder();
    // Copies audio ROM `id` (1..4) into the target folder under its chip's
    // name. Another id throws std::invalid_argument; an id without a file
    // throws std::runtime_error naming it.
    void CopyAudioRom(AssetId id);
    // Throws std::runtime_error saying how much is needed and how much is
    // free when the target folder's file system lacks the room for the
    // folders it makes, the audio ROM copies and the drives' files (each as
    // many bytes as its extraction writes, less the files they replace).
    // Writes nothing. A drive that cannot be opened throws
    // DriveImageUnreadable.
    void CheckRoom();
    // Extracts the main drive (id 0: 291 files) or the earlier drive (id 5:
    // the drone cars, 16 files), overwriting what an earlier attempt wrote.
    // Another id throws std::invalid_argument; a listed file missing from the
    // drive throws the file system's "File not found" error naming it.
    void Extract(AssetId id);
    // The files of the drives' latest extractions that came out short, the
    // main drive's first, each drive's in the order they were written.
    [[nodiscard]] std::vector<ShortFile> ShortFiles() const;

    // The steps of the above, each adding its sentence to the message when
    // the file fails it.
    bool IsValidChd(const std::filesystem::path& path);
    bool HasDriveFileSystem(const std::filesystem::path& path);
    bool HasAudioRomSize(const std::filesystem::path& path);
    // Nothing when the file cannot be read to its end.
    std::optional<uint32_t> ComputeCrc32(const std::filesystem::path& path);
    bool CheckAudioRomChecksum(AssetId id, const std::filesystem::path& path, uint32_t crc);
    // The file system of drive `id`'s file; throws std::runtime_error when no
    // file was kept for it, DriveImageUnreadable when it cannot be opened.
    std::unique_ptr<ArcadeFileSystem> OpenDrive(AssetId id);

private:
    void AppendMessage(std::string_view sentence);
    const std::filesystem::path& Source(AssetId id) const;
    void ExtractFiles(AssetId id, std::vector<ShortFile>& shortFiles);

    std::filesystem::path targetFolder_;
    AudioRomChecksums checksums_;
    std::unordered_map<AssetId, std::filesystem::path> sources_;
    std::string message_;
    // By drive, in id order.
    std::map<AssetId, std::vector<ShortFile>> shortFiles_;
};

} // namespace cvn
