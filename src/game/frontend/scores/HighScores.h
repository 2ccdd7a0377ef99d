#pragma once
// The 100 best race times of each of the seven tracks: the in-memory table,
// its mirror highscores.bin in the user folder, and the entering of a race's
// time (a top-ten time asks the attract sequence for a name entry). Main
// thread only.
//
// Kept from the arcade: equal times keep the newest first; a time entered
// twice under the same name is kept once; loading never rewrites the file.
//
// The file is the player's, so no error loses it. It is read through a
// read-only descriptor and decoded at explicit little-endian offsets. Only a
// missing file is created afresh. A file shorter than the table is moved aside
// (highscores.bad.bin, then highscores.bad.1.bin, ..., never over an earlier
// copy) and a fresh one written, as is one larger than 64 MiB, which is never
// read; a longer one is read as far as the table goes and its tail kept by
// every save. A file that cannot be checked or read (an I/O error, not "not
// found", a link that points nowhere or leads round in a loop), or a damaged
// one no copy can be made of, stays as it is: the table starts from default
// rows and nothing is saved over the file in that run. An unwritable folder or
// a read-only file leaves the new times in memory. Saves go through an
// AtomicFileWriter: durable, whole or not at all, keeping the file's mode and
// a link at its name. A save claims the file's temporary name before it reads
// the file and patches its track in, so two games saving into one file keep
// each other's times; one that finds another save under way waits a moment
// for it. The repair removes only rows whose own time is out of
// range and sorts the others, so no valid time is lost; every loaded name is
// terminated at its ninth byte before it is cleaned.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace cvn {

inline constexpr std::uint8_t kSlotShift = 4;

inline constexpr int kHighScoreTracks = 7;
inline constexpr int kHighScoreRows = 100;
inline constexpr int kHighScoreTopRows = 10;
inline constexpr std::size_t kHighScoreNameSize = 9;
inline constexpr std::size_t kHighScoreEntryBytes = 16;
inline constexpr std::size_t kHighScoreTrackBytes = kHighScoreRows * kHighScoreEntryBytes;
inline constexpr std::size_t kHighScoreFileBytes = kHighScoreTracks * kHighScoreTrackBytes;
// The table is 11,200 bytes, and the tail a later version might add after it
// would be of its order; a file past 64 MiB is no high-score file. Copying it
// would cost every save seconds and the disk its size, so it is set aside.
inline constexpr std::uintmax_t kMaxHighScoreFileBytes = std::uintmax_t{64} << 20;
inline constexpr std::uint32_t kHighScoreMinMs = 60000;
inline constexpr std::uint32_t kHighScoreMaxMs = 600000;
inline constexpr std::int16_t kNoHighScoreRank = -1;
// gHighlightRank of a time below the table.
inline constexpr std::int16_t kBelowTableRank = 100;
inline constexpr int kDefaultNameCount = 32;

struct HighScoreEntry
{
    std::uint32_t time_ms;
    char name[kHighScoreNameSize];
    std::uint8_t reserved;
    std::uint8_t mirror;
    // Cabinet slot in bits 4-7, car in bits 0-3.
    std::uint8_t slot_car;
};

using HighScoreTrack = std::array<HighScoreEntry, kHighScoreRows>;
extern std::array<HighScoreTrack, kHighScoreTracks> gHighScoreTable;
// 1 for a row entered since the table was loaded.
extern std::uint8_t gHighScoreEntered[kHighScoreTracks][kHighScoreRows];
extern std::int16_t gHighlightRank;
extern std::int16_t gHighlightTrack;
// The last submitted time, which a name entry enters.
extern std::uint32_t gEntryTime;
extern const std::array<const char*, kDefaultNameCount> DefaultHighScoreNames;

void MakeDefaultHighScore(HighScoreEntry& entry, const char* name);
// Characters outside the name font, spaces and braces become spaces.
void SanitizeHighScoreName(char* name);
void ClearHighScoreHighlights();

// The file's rows at their offsets, and back.
[[nodiscard]] HighScoreEntry DecodeHighScoreEntry(std::span<const std::uint8_t, 16> bytes);
void EncodeHighScoreEntry(const HighScoreEntry& entry, std::span<std::uint8_t, 16> bytes);
// Rows with a time outside 60000..600000 replaced by default rows at the end,
// the others sorted by time (equal times keep their order); names cleaned.
void RepairHighScoreTrack(HighScoreTrack& rows);

// Reads and repairs the whole table; never throws.
void LoadHighScores();
// Writes one track's rows into the file; false (logged) when it could not.
bool SaveHighScoreTrack(std::int16_t track);
// 0..99, or -1 when every row is faster (or the time is 0).
[[nodiscard]] std::int16_t FindHighScoreRank(std::uint32_t time_ms, std::int16_t track);
// The name buffer (9 bytes) is cleaned in place.
void InsertHighScore(char* name, std::uint32_t time_ms, std::int16_t track, std::uint8_t reserved,
                     std::uint8_t mirror, std::uint8_t slot_car);
// A race's time from the game flow: entered, or a name entry asked for, and
// the attract sequence steered to the track's table.
void SubmitHighScore(std::int16_t track, std::uint32_t time_ms, std::uint8_t reserved,
                     std::uint8_t mirror, std::uint8_t car);
// The attract phase before a track's table page (10 for an unknown track).
[[nodiscard]] std::int32_t HighScoreTablePhase(std::int32_t track);

// The folder of highscores.bin; empty: the user folder.
void SetHighScoreFolder(const std::filesystem::path& folder);
[[nodiscard]] std::filesystem::path HighScoreFilePath();

// Table, highlights, folder and file check back to program start (for tests).
void ResetHighScores();

// How the file is checked before it is read: std::filesystem::status unless
// a test puts a failing check in its place (null restores it).
using HighScoreFileCheck = std::filesystem::file_status (*)(const std::filesystem::path&,
                                                            std::error_code&);
void SetHighScoreFileCheck(HighScoreFileCheck check);

} // namespace cvn
