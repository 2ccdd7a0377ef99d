#include "game/frontend/scores/HighScores.h"

#include "audio/SoundCommands.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFileCopy.h"
#include "core/GameClock.h"
#include "core/GameHost.h"
#include "core/GameRandom.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "core/RegularFile.h"
#include "core/UserFolders.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/Text.h"
#include "game/race/records/RaceFrontendCalls.h"
#include "game/race/records/RaceState.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace cvn {

std::array<HighScoreTrack, kHighScoreTracks> gHighScoreTable{};
std::uint8_t gHighScoreEntered[kHighScoreTracks][kHighScoreRows]{};
std::int16_t gHighlightRank = -1;
std::int16_t gHighlightTrack = -1;
std::uint32_t gEntryTime = 0;

const std::array<const char*, kDefaultNameCount> DefaultHighScoreNames{
    "ACE",     "DRIVER",   "TIDE",    "KEEP",   "HARBOUR", "SURF",    "GULL",  "REEF",
    "ANCHOR",  "PILOT",    "ROVER",   "COMET",  "DASH",    "BREAKER", "SPRAY", "CORAL",
    "MARINER", "LAGOON",   "SQUALL",  "BEACON", "KESTREL", "DRIFT",   "SHOAL", "TURBO",
    "CAPE",    "LIGHTHSE", "MOORING", "PIER",   "CREST",   "OSPREY",  "WAKE",  "FATHOM"};

namespace {

constexpr const char* kFileName = "highscores.bin";
constexpr std::size_t kOffsetTime = 0;
constexpr std::size_t kOffsetName = 4;
constexpr std::size_t kOffsetReserved = 13;
constexpr std::size_t kOffsetMirror = 14;
constexpr std::size_t kOffsetSlotCar = 15;
constexpr std::uint32_t kLastCountingMs = kHighScoreMaxMs - 1;
constexpr std::int32_t kTablePhases[kHighScoreTracks] = {0, 2, 4, 10, 12, 14, 18};
constexpr std::int32_t kUnknownTrackPhase = 10;
constexpr int kPlacesDefaultName = 1;
constexpr std::uint16_t kNameEntrySound = 0x8042;
constexpr int kMebibyteShift = 20;
// A save takes milliseconds; one that finds another under way waits this long
// for it, looking again every poll.
constexpr auto kBusyWaitLimit = std::chrono::seconds(2);
constexpr auto kBusyPoll = std::chrono::milliseconds(20);

std::filesystem::path gFolder;
// Set when the file found at load could neither be used nor moved aside: it
// stays in place, and nothing is saved over it for the rest of the run.
bool gKeepFileAsItIs = false;

std::filesystem::file_status CheckFile(const std::filesystem::path& path, std::error_code& error)
{
    return std::filesystem::status(path, error);
}

HighScoreFileCheck gFileCheck = CheckFile;

using FileBytes = std::vector<std::uint8_t>;

// What is at the file's place. Only "missing" lets a fresh file be made
// without a copy of what was there; an error that is not "not found" says
// nothing of the player's file, which may be whole.
enum class FileState
{
    Missing,
    Usable,
    Damaged,
    Unreadable,
};

struct FileRead
{
    FileState state = FileState::Missing;
    // The table's bytes, the first kHighScoreFileBytes of a usable file.
    FileBytes head;
    std::uintmax_t size = 0;
    std::string fault;
};

bool ValidTrack(std::int16_t track)
{
    return track >= 0 && track < kHighScoreTracks;
}

bool InNameFont(char ch)
{
    if (ch == ' ' || ch == '{' || ch == '}') {
        return false;
    }
    const Font& font = GetFont(kFont1);
    return std::any_of(font.glyphs.begin(), font.glyphs.end(),
                       [ch](const Glyph& glyph) { return glyph.code == ch; });
}

// What is at the file's place, and the table's bytes when it is usable. A
// longer file is used as far as the table goes; its tail stays with it. A
// link that points nowhere is not a missing file: the player's file behind it
// may only be out of reach for now.
FileRead ClassifyFile(const std::filesystem::path& path)
{
    FileRead read;
    std::error_code error;
    const std::filesystem::file_status status = gFileCheck(path, error);
    if (status.type() == std::filesystem::file_type::not_found &&
        !std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        return read;
    }
    read.state = FileState::Unreadable;
    if (status.type() == std::filesystem::file_type::not_found) {
        read.fault = "it is a link to a file that does not exist";
        return read;
    }
    if (error == std::errc::too_many_symbolic_link_levels) {
        read.fault = "it is a link that leads round in a loop";
        return read;
    }
    if (error) {
        read.fault = fmt::format("it cannot be checked: {}", error.message());
        return read;
    }
    try {
        RegularFile file(path);
        read.size = file.Size();
        if (read.size > kMaxHighScoreFileBytes) {
            read.state = FileState::Damaged;
            read.fault = fmt::format("{} bytes, more than the {} MiB bound, far past any "
                                     "table and tail",
                                     read.size, kMaxHighScoreFileBytes >> kMebibyteShift);
            return read;
        }
        if (read.size < kHighScoreFileBytes) {
            read.state = FileState::Damaged;
            read.fault = fmt::format("{} bytes instead of {}", read.size, kHighScoreFileBytes);
            return read;
        }
        read.head.assign(kHighScoreFileBytes, 0);
        if (file.Read(read.head) < kHighScoreFileBytes) {
            read.head.clear();
            read.state = FileState::Damaged;
            read.fault = "it ended before the table did";
            return read;
        }
    } catch (const std::exception& e) {
        read.head.clear();
        read.fault = e.what();
        return read;
    }
    read.state = FileState::Usable;
    return read;
}

// The file's temporary name, claimed. A save that finds another under way
// waits for it a while before it gives up.
AtomicFileWriter ClaimFile(const std::filesystem::path& path)
{
    const auto giveUp = std::chrono::steady_clock::now() + kBusyWaitLimit;
    for (;;) {
        try {
            return AtomicFileWriter(path, ReplacedFile::PlayerFile);
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::device_or_resource_busy ||
                std::chrono::steady_clock::now() >= giveUp) {
                throw;
            }
        }
        std::this_thread::sleep_for(kBusyPoll);
    }
}

// Claims the file, then lets `write` write and commit it: what it reads of the
// file under the claim no other save can change before the commit. False
// (logged) when any step fails or `write` gives up.
template <typename Write> bool SaveUnderClaim(const std::filesystem::path& path, Write write)
{
    try {
        AtomicFileWriter file = ClaimFile(path);
        return write(file);
    } catch (const std::exception& e) {
        spdlog::error("Unable to save the high scores to \"{}\": {}", path.string(), e.what());
        return false;
    }
}

void EncodeTable(FileBytes& bytes)
{
    bytes.assign(kHighScoreFileBytes, 0);
    for (int track = 0; track < kHighScoreTracks; ++track) {
        for (int row = 0; row < kHighScoreRows; ++row) {
            const std::size_t at = static_cast<std::size_t>(track) * kHighScoreTrackBytes +
                                   static_cast<std::size_t>(row) * kHighScoreEntryBytes;
            EncodeHighScoreEntry(gHighScoreTable[track][row],
                                 std::span<std::uint8_t, 16>(bytes.data() + at, 16));
        }
    }
}

// A damaged file goes aside before anything takes its name; when no copy can
// be made it stays in place and nothing is saved over it for the rest of the
// run.
bool MoveAside(const std::filesystem::path& path, const std::filesystem::path& file,
               const std::string& fault)
{
    std::string copyFault;
    const std::filesystem::path copy = MoveDamagedFileAside(file, copyFault);
    if (copy.empty()) {
        gKeepFileAsItIs = true;
        spdlog::error("The high-score file \"{}\" is unusable ({}) and {}; it is left as it "
                      "is and no time is saved over it in this run",
                      path.string(), fault, copyFault);
        return false;
    }
    spdlog::warn("The high-score file \"{}\" is unusable ({}); it was moved to \"{}\"",
                 path.string(), fault, copy.string());
    return true;
}

// Leaves the file as it is for the rest of the run: it cannot be checked or
// read, so nothing may replace it.
void KeepUnreadable(const std::filesystem::path& path, const std::string& fault)
{
    gKeepFileAsItIs = true;
    spdlog::error("The high-score file \"{}\" is left as it is: {}; the table starts from "
                  "default rows and no time is saved over the file in this run",
                  path.string(), fault);
}

// The file's table bytes. Only a missing file, or a damaged one once it is
// kept aside, is replaced by a fresh one of zero bytes; a file that cannot be
// checked or read is left as it is and the table starts from zero bytes. The
// set-aside and the fresh file happen under the writer's claim, as a save's
// do, so another game's save in between is read rather than replaced; a
// damaged file behind a link goes aside beside itself, and the fresh one is
// written through the link.
FileBytes ReadOrRecreate(const std::filesystem::path& path)
{
    FileRead read = ClassifyFile(path);
    if (read.state == FileState::Usable) {
        return std::move(read.head);
    }
    if (read.state == FileState::Unreadable) {
        KeepUnreadable(path, read.fault);
        return FileBytes(kHighScoreFileBytes, 0);
    }
    FileBytes bytes(kHighScoreFileBytes, 0);
    bool keptAsItIs = false;
    const bool written = SaveUnderClaim(path, [&](AtomicFileWriter& file) {
        read = ClassifyFile(path);
        switch (read.state) {
        case FileState::Usable:
            bytes = std::move(read.head);
            return true;
        case FileState::Unreadable:
            KeepUnreadable(path, read.fault);
            keptAsItIs = true;
            return false;
        case FileState::Damaged:
            if (!MoveAside(path, file.Destination(), read.fault)) {
                keptAsItIs = true;
                return false;
            }
            break;
        case FileState::Missing:
            break;
        }
        file.Write(bytes);
        file.Commit();
        return true;
    });
    if (!written && !keptAsItIs) {
        spdlog::error("The high scores stay in memory only");
    }
    return bytes;
}

// Writes the file as it is now with `track`'s rows in place of its own, and
// commits it; false (logged) when nothing may be saved over the file.
bool PatchTrack(AtomicFileWriter& file, const std::filesystem::path& path, std::int16_t track)
{
    FileRead read = ClassifyFile(path);
    switch (read.state) {
    case FileState::Unreadable:
        spdlog::error("The high-score file \"{}\" is left as it is: {}; the new time is kept in "
                      "memory only",
                      path.string(), read.fault);
        return false;
    case FileState::Damaged:
        // The file itself, not a link at its name, makes way for the new one.
        if (!MoveAside(path, file.Destination(), read.fault)) {
            return false;
        }
        [[fallthrough]];
    case FileState::Missing:
        // No file to patch: the whole table stands in for it.
        EncodeTable(read.head);
        break;
    case FileState::Usable:
        break;
    }
    const std::size_t start = static_cast<std::size_t>(track) * kHighScoreTrackBytes;
    for (int row = 0; row < kHighScoreRows; ++row) {
        EncodeHighScoreEntry(
            gHighScoreTable[track][row],
            std::span<std::uint8_t, 16>(read.head.data() + start +
                                            static_cast<std::size_t>(row) * kHighScoreEntryBytes,
                                        16));
    }
    file.Write(read.head);
    if (read.state == FileState::Usable && read.size > kHighScoreFileBytes) {
        RegularFile old(file.Destination());
        old.Seek(kHighScoreFileBytes);
        file.WriteRest(old);
    }
    file.Commit();
    return true;
}

} // namespace

void MakeDefaultHighScore(HighScoreEntry& entry, const char* name)
{
    entry = HighScoreEntry{};
    entry.time_ms = kHighScoreMaxMs;
    std::strncpy(entry.name, name, kHighScoreNameSize - 1);
    entry.slot_car = static_cast<std::uint8_t>(gLocalSlot << kSlotShift);
}

void SanitizeHighScoreName(char* name)
{
    for (std::size_t i = 0; i < kHighScoreNameSize && name[i] != '\0'; ++i) {
        if (!InNameFont(name[i])) {
            name[i] = ' ';
        }
    }
}

void ClearHighScoreHighlights()
{
    std::memset(gHighScoreEntered, 0, sizeof gHighScoreEntered);
    gHighlightRank = -1;
    gHighlightTrack = -1;
}

HighScoreEntry DecodeHighScoreEntry(std::span<const std::uint8_t, 16> bytes)
{
    HighScoreEntry entry{};
    entry.time_ms = static_cast<std::uint32_t>(bytes[kOffsetTime]) |
                    static_cast<std::uint32_t>(bytes[kOffsetTime + 1]) << 8 |
                    static_cast<std::uint32_t>(bytes[kOffsetTime + 2]) << 16 |
                    static_cast<std::uint32_t>(bytes[kOffsetTime + 3]) << 24;
    for (std::size_t i = 0; i < kHighScoreNameSize; ++i) {
        entry.name[i] = static_cast<char>(bytes[kOffsetName + i]);
    }
    entry.name[kHighScoreNameSize - 1] = '\0';
    entry.reserved = bytes[kOffsetReserved];
    entry.mirror = bytes[kOffsetMirror];
    entry.slot_car = bytes[kOffsetSlotCar];
    return entry;
}

void EncodeHighScoreEntry(const HighScoreEntry& entry, std::span<std::uint8_t, 16> bytes)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[kOffsetTime + i] = static_cast<std::uint8_t>(entry.time_ms >> (8 * i));
    }
    for (std::size_t i = 0; i < kHighScoreNameSize; ++i) {
        bytes[kOffsetName + i] = static_cast<std::uint8_t>(entry.name[i]);
    }
    bytes[kOffsetReserved] = entry.reserved;
    bytes[kOffsetMirror] = entry.mirror;
    bytes[kOffsetSlotCar] = entry.slot_car;
}

void RepairHighScoreTrack(HighScoreTrack& rows)
{
    // Only a row's own time removes it. The rows left are sorted, equal times
    // keeping their order (newest first), so an unsorted file loses no time.
    const auto valid = [](const HighScoreEntry& entry) {
        return entry.time_ms >= kHighScoreMinMs && entry.time_ms <= kHighScoreMaxMs;
    };
    const auto kept = std::stable_partition(rows.begin(), rows.end(), valid);
    std::stable_sort(rows.begin(), kept, [](const HighScoreEntry& a, const HighScoreEntry& b) {
        return a.time_ms < b.time_ms;
    });
    for (auto row = rows.begin(); row != kept; ++row) {
        SanitizeHighScoreName(row->name);
    }
    for (auto row = kept; row != rows.end(); ++row) {
        MakeDefaultHighScore(
            *row, DefaultHighScoreNames[static_cast<std::size_t>(RandomInt(kDefaultNameCount))]);
    }
}

void LoadHighScores()
{
    gKeepFileAsItIs = false;
    const FileBytes bytes = ReadOrRecreate(HighScoreFilePath());
    for (int track = 0; track < kHighScoreTracks; ++track) {
        for (int row = 0; row < kHighScoreRows; ++row) {
            const std::size_t at = static_cast<std::size_t>(track) * kHighScoreTrackBytes +
                                   static_cast<std::size_t>(row) * kHighScoreEntryBytes;
            gHighScoreTable[track][row] =
                DecodeHighScoreEntry(std::span<const std::uint8_t, 16>(bytes.data() + at, 16));
        }
        RepairHighScoreTrack(gHighScoreTable[track]);
    }
    ClearHighScoreHighlights();
}

bool SaveHighScoreTrack(std::int16_t track)
{
    if (!ValidTrack(track)) {
        return false;
    }
    const std::filesystem::path path = HighScoreFilePath();
    if (gKeepFileAsItIs) {
        spdlog::error("The high-score file \"{}\" is kept as it is in this run; the new time is "
                      "kept in memory only",
                      path.string());
        return false;
    }
    return SaveUnderClaim(path,
                          [&](AtomicFileWriter& file) { return PatchTrack(file, path, track); });
}

std::int16_t FindHighScoreRank(std::uint32_t time_ms, std::int16_t track)
{
    if (time_ms == 0 || !ValidTrack(track)) {
        return kNoHighScoreRank;
    }
    for (int row = 0; row < kHighScoreRows; ++row) {
        if (gHighScoreTable[track][row].time_ms >= time_ms) {
            return static_cast<std::int16_t>(row);
        }
    }
    return kNoHighScoreRank;
}

void InsertHighScore(char* name, std::uint32_t time_ms, std::int16_t track, std::uint8_t reserved,
                     std::uint8_t mirror, std::uint8_t slot_car)
{
    const std::int16_t rank = FindHighScoreRank(time_ms, track);
    if (rank < 0) {
        return;
    }
    HighScoreTrack& rows = gHighScoreTable[track];
    for (int row = rank; row < kHighScoreRows && rows[row].time_ms == time_ms; ++row) {
        const HighScoreEntry& old = rows[row];
        if (old.mirror == mirror && old.reserved == reserved && old.slot_car == slot_car &&
            std::strncmp(old.name, name, kHighScoreNameSize) == 0) {
            return;
        }
    }
    SanitizeHighScoreName(name);
    std::copy_backward(rows.begin() + rank, rows.end() - 1, rows.end());
    std::copy_backward(gHighScoreEntered[track] + rank,
                       gHighScoreEntered[track] + kHighScoreRows - 1,
                       gHighScoreEntered[track] + kHighScoreRows);
    if (gHighlightTrack == track && rank < gHighlightRank) {
        ++gHighlightRank;
    }
    HighScoreEntry& entry = rows[rank];
    entry = HighScoreEntry{};
    std::strncpy(entry.name, name, kHighScoreNameSize - 1);
    entry.time_ms = time_ms;
    entry.reserved = reserved;
    entry.mirror = mirror;
    entry.slot_car = slot_car;
    gHighScoreEntered[track][rank] = 1;
    if (rank < kHighScoreTopRows && gApplication != nullptr) {
        gApplication->GetConfig().default_name = entry.name;
    }
    static_cast<void>(SaveHighScoreTrack(track));
}

void SubmitHighScore(std::int16_t track, std::uint32_t time_ms, std::uint8_t reserved,
                     std::uint8_t mirror, std::uint8_t car)
{
    gNameEntryActive = 0;
    SetGameMode(kModeAttract);
    if (gDemoRace != 0) {
        return;
    }
    gAttractPhase = HighScoreTablePhase(track);
    SetTimer(0);
    if (gCarView[gLocalSlot].finished == 0) {
        return;
    }
    const std::int64_t now = gGameClockMs.load(std::memory_order_relaxed);
    const bool lapsDiffer =
        gOptionLaps > 0 && ValidTrack(gTrackIndex) && gOptionLaps != gTrackLapsSetting[gTrackIndex];
    if (IsTournamentMode() && (lapsDiffer || gOptionMode == 2)) {
        SendSoundCommand(kSoundResetAll);
        SendSoundCommand(kSoundResultsMusic);
        gEndMusicTime = now;
        gEndMusicDelayTime = 0;
        return;
    }
    SendSoundCommand(kSoundResetAll);
    const std::int16_t rank = FindHighScoreRank(time_ms, track);
    if (time_ms >= 1 && time_ms <= kLastCountingMs) {
        gHighlightRank = rank;
        gHighlightTrack = track;
        gEntryTime = time_ms;
        if (rank < 0) {
            gHighlightRank = kBelowTableRank;
        } else if (rank < kHighScoreTopRows) {
            gNameEntryActive = 1;
            gAttractPhase = -1;
            SendSoundCommand(kNameEntrySound);
            return;
        } else {
            char name[kHighScoreNameSize]{};
            std::strncpy(name, DefaultHighScoreNames[kPlacesDefaultName], kHighScoreNameSize - 1);
            InsertHighScore(name, time_ms, track, reserved, mirror,
                            static_cast<std::uint8_t>(gLocalSlot << kSlotShift | car));
        }
    }
    SendSoundCommand(kSoundResultsMusic);
    gEndMusicTime = now;
}

std::int32_t HighScoreTablePhase(std::int32_t track)
{
    return track >= 0 && track < kHighScoreTracks ? kTablePhases[track] : kUnknownTrackPhase;
}

void SetHighScoreFolder(const std::filesystem::path& folder)
{
    gFolder = folder;
}

std::filesystem::path HighScoreFilePath()
{
    return (gFolder.empty() ? GetUserFolder() : gFolder) / kFileName;
}

void ResetHighScores()
{
    for (HighScoreTrack& rows : gHighScoreTable) {
        for (HighScoreEntry& entry : rows) {
            MakeDefaultHighScore(entry, DefaultHighScoreNames[0]);
        }
    }
    ClearHighScoreHighlights();
    gEntryTime = 0;
    gFolder.clear();
    gKeepFileAsItIs = false;
    gFileCheck = CheckFile;
}

void SetHighScoreFileCheck(HighScoreFileCheck check)
{
    gFileCheck = check != nullptr ? check : CheckFile;
}

} // namespace cvn
