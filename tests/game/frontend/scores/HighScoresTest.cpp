// The high-score table and highscores.bin: the repair of loaded rows, the
// file's offsets, entering and submitting times, and the file's failures (a
// damaged, read-only or unwritable file never stops the game or loses scores).
#include "game/frontend/scores/HighScores.h"
#include "FrontendHarness.h"
#include "core/DamagedFileCopy.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "fixtures/HighScoreFileWriter.h"
#include "game/frontend/kit/AttractState.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/race/records/RaceState.h"
#include "support/LinkLoops.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::HighScoreFileWriter;
using fixtures::HighScoreRow;

// Reads the first `count` in-memory times of `track` in row order, so a whole ranking can be
// compared with one vector.
std::vector<std::uint32_t> Times(int track, int count)
{
    std::vector<std::uint32_t> times;
    for (int row = 0; row < count; ++row) {
        times.push_back(gHighScoreTable[track][row].time_ms);
    }
    return times;
}

// The first `count` times of `track` in the file.
std::vector<std::uint32_t> FileTimes(const fs::path& path, int track, int count)
{
    // Each time is read from the raw bytes by track and row offset, so this shows what a save
    // wrote rather than what the table holds in memory.
    const std::string bytes = fixtures::ReadFileBytes(path);
    std::vector<std::uint32_t> times;
    for (int row = 0; row < count; ++row) {
        times.push_back(fixtures::HighScoreFileTime(bytes, static_cast<std::size_t>(track),
                                                    static_cast<std::size_t>(row)));
    }
    return times;
}

// Every row valid, in order, its name terminated and of the name font.
void ExpectSane()
{
    // ASSERTs inside a void helper only return from the helper; callers that must stop on a
    // failure check HasFatalFailure afterwards, as the damaged-file loop does.
    for (int track = 0; track < kHighScoreTracks; ++track) {
        for (int row = 0; row < kHighScoreRows; ++row) {
            const HighScoreEntry& entry = gHighScoreTable[track][row];
            ASSERT_GE(entry.time_ms, kHighScoreMinMs) << track << "/" << row;
            ASSERT_LE(entry.time_ms, kHighScoreMaxMs) << track << "/" << row;
            // Row 0 has no row above it; from row 1 on, each time must be no faster than the row
            // before, which allows equal times.
            if (row > 0) {
                ASSERT_LE(gHighScoreTable[track][row - 1].time_ms, entry.time_ms)
                    << track << "/" << row;
            }
            // The ninth byte must be zero, so even an eight-character name is terminated inside
            // the field.
            ASSERT_EQ(entry.name[8], '\0');
            // The name is cleaned on a copy, and the result must match the stored bytes. A name
            // that still holds any character the cleaning would change fails here.
            char cleaned[9];
            std::memcpy(cleaned, entry.name, sizeof cleaned);
            SanitizeHighScoreName(cleaned);
            ASSERT_EQ(std::memcmp(cleaned, entry.name, sizeof cleaned), 0) << entry.name;
        }
    }
}

class HighScoresTest : public testing::Test
{
protected:
    fs::path File() const { return harness.sandbox.Root() / "highscores.bin"; }
    fs::path Bad() const { return harness.sandbox.Root() / "highscores.bad.bin"; }
    fs::path Temp() const { return harness.sandbox.Root() / "highscores.bin.tmp"; }
    // Writes the fixture's bytes to the sandboxed file before loading, so each case starts from
    // exactly the file it describes.
    void Load(const HighScoreFileWriter& file)
    {
        file.Write(File());
        LoadHighScores();
    }
    void Enter(const char* text, std::uint32_t time, int track, std::uint8_t mirror = 0,
               std::uint8_t slot_car = 0)
    {
        // Zero-filled and copied with at most eight characters, so the ninth byte stays zero and
        // longer text is cut at eight.
        char name[9]{};
        std::strncpy(name, text, 8);
        InsertHighScore(name, time, static_cast<std::int16_t>(track), 0, mirror, slot_car);
    }

    test::FrontendHarness harness;
};

TEST_F(HighScoresTest, AMissingFileIsCreatedAndFilledWithDefaultRows)
{
    ASSERT_FALSE(fs::exists(File()));
    LoadHighScores();
    // The new file is all zero bytes, yet the in-memory table holds default rows. The zero rows
    // must be the ones the load replaces with defaults.
    EXPECT_EQ(fixtures::ReadFileBytes(File()), std::string(kHighScoreFileBytes, '\0'));
    ExpectSane();
    // Track 6 is the last of the seven tracks; all of its 100 rows default to the slowest valid
    // time.
    EXPECT_EQ(Times(6, 100), std::vector<std::uint32_t>(100, kHighScoreMaxMs));
    EXPECT_GE(std::strlen(gHighScoreTable[2][50].name), 3u);
    // A fresh load highlights nothing: both the rank and the track are -1.
    EXPECT_EQ(gHighlightRank, -1);
    EXPECT_EQ(gHighlightTrack, -1);
}

// Only a row's own time removes it; the valid rows are sorted, equal times in
// their file order, and default rows fill the rest.
TEST_F(HighScoresTest, LoadingKeepsEveryValidRowInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> rows;
        std::vector<std::uint32_t> first;
    };
    std::vector<std::uint32_t> tenThenZero;
    for (std::uint32_t i = 0; i < 10; ++i) {
        // Ten valid times, 60000 to 69000, then a zero row. Only the zero is dropped, and a
        // default 600000 fills the eleventh place.
        tenThenZero.push_back(60000 + 1000 * i);
    }
    std::vector<std::uint32_t> tenKept = tenThenZero;
    tenKept.push_back(600000);
    tenThenZero.push_back(0);
    // In "boundary times", 600000 and 60000 are kept and sorted, while 59999, 600001 and
    // 0xffffffff are removed. That leaves 60000, 600000, then a default 600000.
    const Case cases[] = {
        {"ten valid rows, then a zero row", tenThenZero, tenKept},
        {"one bad row after valid ones",
         {61000, 62000, 600001, 63000},
         {61000, 62000, 63000, 600000}},
        {"unsorted valid rows", {70000, 65000}, {65000, 70000, 600000}},
        {"unsorted around a bad row", {70000, 80000, 59999, 65000}, {65000, 70000, 80000, 600000}},
        {"boundary times", {600000, 60000, 59999, 600001, 0xffffffff}, {60000, 600000, 600000}},
        {"equal times", {60000, 60000, 90000, 80000, 85000}, {60000, 60000, 80000, 85000, 90000}},
    };
    for (const Case& c : cases) {
        HighScoreFileWriter file;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // Each row is named after its file position, so after sorting every valid row can
            // still be found by name.
            file.Row(1, i, {.time_ms = c.rows[i], .name = "ROW" + std::to_string(i)});
        }
        Load(file);
        EXPECT_EQ(Times(1, static_cast<int>(c.first.size())), c.first) << c.what;
        // Every valid row is there under its own name.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            // Rows outside the valid range are skipped, because the load must drop exactly those.
            if (c.rows[i] < kHighScoreMinMs || c.rows[i] > kHighScoreMaxMs) {
                continue;
            }
            const std::string name = "ROW" + std::to_string(i);
            const auto& rows = gHighScoreTable[1];
            EXPECT_TRUE(std::any_of(
                rows.begin(), rows.end(),
                [&](const HighScoreEntry& e) { return e.time_ms == c.rows[i] && name == e.name; }))
                << c.what << ": " << name;
        }
        ExpectSane();
    }
    // Equal times keep the file's order, the newest first.
    HighScoreFileWriter file;
    // NEW is written before OLD with the same time. The load must keep that order behind the
    // faster FAST, which shows a stable sort.
    file.Row(2, 0, {.time_ms = 65000, .name = "NEW"});
    file.Row(2, 1, {.time_ms = 65000, .name = "OLD"});
    file.Row(2, 2, {.time_ms = 61000, .name = "FAST"});
    Load(file);
    EXPECT_STREQ(gHighScoreTable[2][0].name, "FAST");
    EXPECT_STREQ(gHighScoreTable[2][1].name, "NEW");
    EXPECT_STREQ(gHighScoreTable[2][2].name, "OLD");
}

TEST_F(HighScoresTest, LoadedNamesAreTerminatedAndCleaned)
{
    HighScoreFileWriter file;
    // Nine name bytes with no zero: the load keeps the first eight and terminates them.
    file.Row(0, 0, {.time_ms = 61000, .name = "ABCDEFGHI"}); // nine bytes, no zero
    // The braces and the control byte are not in the name font; each is turned into a space,
    // giving "A B C D ".
    file.Row(0, 1, {.time_ms = 62000, .name = "A{B}C D\x01"});
    // Letters, digits and these punctuation marks are in the font and are kept unchanged.
    file.Row(0, 2, {.time_ms = 63000, .name = "OK.!?09"});
    Load(file);
    EXPECT_STREQ(gHighScoreTable[0][0].name, "ABCDEFGH");
    EXPECT_STREQ(gHighScoreTable[0][1].name, "A B C D ");
    EXPECT_STREQ(gHighScoreTable[0][2].name, "OK.!?09");
}

TEST_F(HighScoresTest, AFileOfAnotherSizeIsKeptAsideAndAFreshOneWritten)
{
    const std::string damaged(5000, 'x');
    // 5000 bytes is shorter than a full table, so the load treats the file as damaged rather than
    // as a longer file.
    std::ofstream(File(), std::ios::binary) << damaged;
    test::LogCapture log;
    LoadHighScores();
    // The damaged bytes are moved to highscores.bad.bin unchanged, and a zeroed file of the
    // table's size takes the old name.
    EXPECT_EQ(fixtures::ReadFileBytes(Bad()), damaged);
    EXPECT_EQ(fixtures::ReadFileBytes(File()), std::string(kHighScoreFileBytes, '\0'));
    EXPECT_TRUE(log.Contains("highscores.bin")) << log.Text();
    EXPECT_TRUE(log.Contains("5000 bytes")) << log.Text();
    ExpectSane();
}

// A second damaged file never replaces the first one's copy.
TEST_F(HighScoresTest, EachDamagedFileKeepsACopyOfItsOwn)
{
    std::ofstream(File(), std::ios::binary) << std::string(5000, 'a');
    LoadHighScores();
    // A second damaged file of another size must go to the next numbered copy name, since the
    // first copy name is taken.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << std::string(7000, 'b');
    LoadHighScores();
    EXPECT_EQ(fixtures::ReadFileBytes(Bad()), std::string(5000, 'a'));
    EXPECT_EQ(fixtures::ReadFileBytes(harness.sandbox.Root() / "highscores.bad.1.bin"),
              std::string(7000, 'b'));
    EXPECT_EQ(fixtures::ReadFileBytes(File()), std::string(kHighScoreFileBytes, '\0'));
}

// When no copy can be made the damaged file stays, and a new time is not saved
// over it in that run.
TEST_F(HighScoresTest, ADamagedFileThatCannotBeMovedAsideIsNeverSavedOver)
{
    // A directory at every copy name means no copy can be made, so the damaged file cannot be
    // moved aside.
    for (int copy = 0; copy < kMaxDamagedFileCopies; ++copy) {
        fs::create_directory(DamagedFileCopyPath(File(), copy));
    }
    const std::string damaged(5000, 'x');
    std::ofstream(File(), std::ios::binary) << damaged;
    test::LogCapture log;
    LoadHighScores();
    ExpectSane();
    EXPECT_TRUE(log.Contains("[E]") && log.Contains("5000 bytes")) << log.Text();
    log.Clear();
    // Entering a time still ranks it in memory, but the save must refuse to write over the damaged
    // bytes and must log that the time stays in memory.
    Enter("AB", 65000, 2);
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
    EXPECT_EQ(fixtures::ReadFileBytes(File()), damaged);
    EXPECT_TRUE(log.Contains("kept in memory only")) << log.Text();
}

// Only "not found" makes a fresh file. An error while checking the file (a
// flaky disk, a network home) says nothing of it: it may hold every time the
// player set, so it stays as it is and no time is saved over it in that run.
TEST_F(HighScoresTest, AFileThatCannotBeCheckedIsNeverReplaced)
{
    HighScoreFileWriter file;
    file.Row(2, 0, {.time_ms = 70000, .name = "MINE"});
    file.Write(File());
    // Replaces the file's status check with one that always fails with an I/O error, so the load
    // cannot learn whether the file exists.
    SetHighScoreFileCheck([](const fs::path&, std::error_code& error) {
        error = std::make_error_code(std::errc::io_error);
        return fs::file_status(fs::file_type::none);
    });
    test::LogCapture log;
    LoadHighScores();
    ExpectSane();
    // The file holds MINE at 70000, but memory shows the default time; the file was not read.
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, kHighScoreMaxMs) << "default rows in memory";
    EXPECT_TRUE(log.Contains("[E] The high-score file \"" + File().string() +
                             "\" is left as it is: it cannot be checked: Input/output error"))
        << log.Text();
    // The check works again, but the run keeps its word.
    SetHighScoreFileCheck(nullptr);
    Enter("AB", 65000, 2);
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
    // The file is byte-for-byte what was written, and neither a damaged copy nor a temporary file
    // was left behind.
    EXPECT_EQ(fixtures::ReadFileBytes(File()), file.Bytes());
    EXPECT_FALSE(fs::exists(Bad()));
    EXPECT_FALSE(fs::exists(Temp()));
}

// A longer file is read as far as the table goes; a save patches its track
// and keeps everything after the table.
TEST_F(HighScoresTest, ALongerFileKeepsItsTimesAndItsTail)
{
    HighScoreFileWriter file;
    file.Row(4, 0, {.time_ms = 70000, .name = "MINE"});
    // A tail of over 100000 bytes follows the table; neither the load nor the save may drop it.
    const std::string tail = "bytes of a later version" + std::string(100000, '\x7f');
    std::ofstream(File(), std::ios::binary) << file.Bytes() << tail;
    LoadHighScores();
    EXPECT_EQ(gHighScoreTable[4][0].time_ms, 70000u);
    EXPECT_STREQ(gHighScoreTable[4][0].name, "MINE");
    EXPECT_FALSE(fs::exists(Bad()));
    Enter("AB", 65000, 4);
    const std::string saved = fixtures::ReadFileBytes(File());
    // The saved size is the table plus the unchanged tail, so the save patched the file in place
    // instead of truncating it.
    ASSERT_EQ(saved.size(), kHighScoreFileBytes + tail.size());
    EXPECT_EQ(saved.substr(kHighScoreFileBytes), tail);
    // Row 1 of track 4 now holds the old row pushed down by 65000. Its first eight bytes are 70000
    // as a little-endian word, then "MINE".
    EXPECT_EQ(saved.substr(fixtures::HighScoreRowOffset(4, 1), 8),
              std::string("\x70\x11\x01\x00MINE", 8));
    LoadHighScores();
    EXPECT_EQ(Times(4, 2), (std::vector<std::uint32_t>{65000, 70000}));
}

TEST_F(HighScoresTest, ASaveRewritesOnlyItsTracksBytesAtTheirOffsets)
{
    HighScoreFileWriter file;
    for (std::size_t track = 0; track < 7; ++track) {
        file.Row(track, 0, {.time_ms = 70000 + static_cast<std::uint32_t>(track), .name = "KEEP"});
    }
    // A ninth name byte the table would clear: other tracks are copied as they are.
    std::string original = file.Bytes();
    // Each row is a four-byte time followed by nine name bytes, so offset 12 is the ninth name
    // byte. A load would clear it in memory; only a byte copy of the other tracks keeps the 'Z'.
    original[fixtures::HighScoreRowOffset(5, 3) + 12] = 'Z';
    std::ofstream(File(), std::ios::binary) << original;
    LoadHighScores();
    // A stale leftover at the temporary name must not block the save; it is gone afterwards.
    std::ofstream(Temp(), std::ios::binary) << "stale";
    Enter("AB", 65000, 3, 1, 0x25);
    const std::string saved = fixtures::ReadFileBytes(File());
    ASSERT_EQ(saved.size(), kHighScoreFileBytes);
    // Track 3's bytes start at three track sizes. Everything before and after that range must
    // equal the original, including the 'Z' in track 5.
    const std::size_t start = 3 * kHighScoreTrackBytes;
    EXPECT_EQ(saved.substr(0, start), original.substr(0, start));
    EXPECT_EQ(saved.substr(start + kHighScoreTrackBytes),
              original.substr(start + kHighScoreTrackBytes));
    const std::size_t row = fixtures::HighScoreRowOffset(3, 0);
    // The 16-byte row: 65000 as four little-endian bytes, nine name bytes holding "AB" padded with
    // zeros, then three bytes holding the 0, 1 and 0x25 that Enter passes.
    EXPECT_EQ(saved.substr(row, 16), std::string("\xe8\xfd\x00\x00"
                                                 "AB\0\0\0\0\0\0\0"
                                                 "\x00\x01\x25",
                                                 16));
    // The next row is track 3's old first row, 70003 and "KEEP", pushed down by the new time.
    EXPECT_EQ(saved.substr(row + 16, 8), std::string("\x73\x11\x01\x00KEEP", 8));
    EXPECT_FALSE(fs::exists(Temp()));
}

TEST_F(HighScoresTest, AReadOnlyFileIsLeftAloneAndTheTableKeepsTheTime)
{
    LoadHighScores();
    // Owner and group may read but nobody may write, so the replace fails with "Permission
    // denied".
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(File(), readOnly);
    test::LogCapture log;
    Enter("AB", 65000, 2);
    EXPECT_EQ(fixtures::ReadFileBytes(File()), std::string(kHighScoreFileBytes, '\0'));
    // The save must not change the file's permissions to get its write through.
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::mask, readOnly);
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
    EXPECT_TRUE(log.Contains("[E] Unable to save the high scores to \"" + File().string() +
                             "\": Cannot replace \"" + File().string() + "\": Permission denied"))
        << log.Text();
    // Write rights are given back at the end. The EXPECTs above don't end the test early, so this
    // line always runs.
    fs::permissions(File(), fs::perms::owner_all);
}

// The file keeps what the player gave it: its mode, and a link at its name
// (into a synced folder, say), whose file takes the save.
TEST_F(HighScoresTest, ASaveKeepsTheFilesModeAndALinkAtItsName)
{
    const fs::path synced = harness.sandbox.Root() / "synced" / "scores.bin";
    fs::create_directories(synced.parent_path());
    struct Case
    {
        const char* name;
        fs::path saved; // where the times land
    };
    // The same save runs twice: once on a plain file, and once through a link at the file's name
    // that leads into another folder.
    for (const Case& c : {Case{"a plain file", File()}, Case{"a link", synced}}) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        HighScoreFileWriter().Write(c.saved);
        // Only the link case has a target apart from the file's name, so only that case makes a
        // link.
        if (c.saved != File()) {
            fs::create_symlink(c.saved, File());
        }
        const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
        // Owner read and write only; after the save the target must still have exactly this mode.
        fs::permissions(c.saved, mode);
        LoadHighScores();
        Enter("AB", 65000, 2);
        EXPECT_EQ(fixtures::ReadFileBytes(c.saved).substr(fixtures::HighScoreRowOffset(2, 0), 4),
                  std::string("\xe8\xfd\x00\x00", 4));
        EXPECT_EQ(fs::status(c.saved).permissions() & fs::perms::mask, mode);
        // The name must stay a link in the link case and a plain file in the other, so the save
        // replaced the target and not the link.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(File())), c.saved != File());
    }
}

// A file behind a link that the load or a save finds damaged is set aside
// beside itself, and the link keeps leading to the fresh file; the damaged
// bytes are kept.
TEST_F(HighScoresTest, ADamagedFileBehindALinkIsSetAsideBesideIt)
{
    const fs::path synced = harness.sandbox.Root() / "synced" / "scores.bin";
    const fs::path copy = synced.parent_path() / "scores.bad.bin";
    fs::create_directories(synced.parent_path());
    const std::string damaged(5000, 'x');
    // The damaged bytes appear either before the load or after a good load, so both the load's
    // path and the save's path are covered.
    for (const bool atLoad : {true, false}) {
        SCOPED_TRACE(atLoad ? "at the load" : "at a save");
        fs::remove(File());
        fs::remove(copy);
        fs::create_symlink(synced, File());
        if (atLoad) {
            std::ofstream(synced, std::ios::binary | std::ios::trunc) << damaged;
            LoadHighScores();
            // The load replaced the damaged target through the link with a zeroed table of the
            // right size.
            EXPECT_EQ(fixtures::ReadFileBytes(synced), std::string(kHighScoreFileBytes, '\0'));
        } else {
            HighScoreFileWriter().Write(synced);
            LoadHighScores();
            std::ofstream(synced, std::ios::binary | std::ios::trunc) << damaged;
        }
        Enter("AB", 65000, 2);
        // The copy sits beside the target as scores.bad.bin, and the link still points to the same
        // place.
        EXPECT_EQ(fixtures::ReadFileBytes(copy), damaged);
        EXPECT_EQ(fs::read_symlink(File()), synced);
        EXPECT_EQ(FileTimes(synced, 2, 1), std::vector<std::uint32_t>{65000});
        // No copy may appear beside the link itself.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Bad())));
    }
}

// A link whose file is out of reach (a folder not mounted) is no missing
// file: no fresh table takes its place, and no time is saved over it.
TEST_F(HighScoresTest, ALinkThatPointsNowhereStays)
{
    const fs::path unmounted = harness.sandbox.Root() / "unmounted" / "scores.bin";
    // The link's folder does not exist, so the link leads nowhere.
    fs::create_symlink(unmounted, File());
    test::LogCapture log;
    LoadHighScores();
    ExpectSane();
    EXPECT_TRUE(log.Contains("[E] The high-score file \"" + File().string() +
                             "\" is left as it is: it is a link to a file that does not exist"))
        << log.Text();
    Enter("AB", 65000, 2);
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
    EXPECT_EQ(fs::read_symlink(File()), unmounted);
    // The save did not create the missing folder to reach the link's target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(unmounted.parent_path())));
}

// A link that leads round in a loop is as unreadable as one that points
// nowhere: left as it is, and no time is saved over it.
TEST_F(HighScoresTest, ALinkLoopStays)
{
    const fs::path other = harness.sandbox.Root() / "other.bin";
    // Each entry of kLinkLoops builds a different loop between the file's name and other.bin.
    for (const test::LinkLoop& loop : test::kLinkLoops) {
        SCOPED_TRACE(loop.name);
        fs::remove(File());
        fs::remove(other);
        loop.make(File(), other);
        // The link's target is recorded so it can be checked unchanged after the load and the
        // save.
        const fs::path target = fs::read_symlink(File());
        test::LogCapture log;
        LoadHighScores();
        ExpectSane();
        EXPECT_TRUE(log.Contains("[E] The high-score file \"" + File().string() +
                                 "\" is left as it is: it is a link that leads round in a loop"))
            << log.Text();
        Enter("AB", 65000, 2);
        EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
        EXPECT_EQ(fs::read_symlink(File()), target);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Bad())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Temp())));
    }
}

// A file past the size bound (a valid table, then a hole) is damaged: set
// aside by its name, never read or copied, whether the load or a save finds
// it. One of exactly the bound is a longer file.
TEST_F(HighScoresTest, AFileLargerThanTheBoundIsSetAsideWhole)
{
    HighScoreFileWriter file;
    file.Row(2, 0, {.time_ms = 70000, .name = "MINE"});
    // truncate extends the file with a hole, so the bytes past the table read as zeros without
    // being written.
    const auto grow = [&](std::uintmax_t size) {
        ASSERT_EQ(::truncate(File().c_str(), static_cast<off_t>(size)), 0);
    };
    struct Case
    {
        const char* name;
        bool atLoad;
    };
    for (const Case c : {Case{"at the load", true}, Case{"at a save", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(Bad());
        file.Write(File());
        if (c.atLoad) {
            // In the load case the file is already past the bound when it is read. In the save
            // case it grows after a good load, so only the save finds it.
            grow(kMaxHighScoreFileBytes + 1);
        }
        test::LogCapture log;
        LoadHighScores();
        if (!c.atLoad) {
            grow(kMaxHighScoreFileBytes + 1);
        }
        Enter("AB", 65000, 2);
        // The copy keeps the full oversized length; the file was moved by its name, not copied.
        EXPECT_EQ(fs::file_size(Bad()), kMaxHighScoreFileBytes + 1);
        // The first table-sized bytes of the moved file still match the table that was written.
        std::string head(kHighScoreFileBytes, '\0');
        std::ifstream(Bad(), std::ios::binary).read(head.data(), std::ssize(head));
        EXPECT_EQ(head, file.Bytes());
        // 67108865 is the bound plus one, which the log calls 64 MiB.
        EXPECT_TRUE(log.Contains("[W] The high-score file \"" + File().string() +
                                 "\" is unusable (67108865 bytes, more than the 64 MiB bound"))
            << log.Text();
        ASSERT_EQ(fs::file_size(File()), kHighScoreFileBytes);
        // In the load case the fresh table has the default time below 65000. In the save case the
        // table loaded earlier still holds MINE's 70000.
        EXPECT_EQ(FileTimes(File(), 2, 2),
                  c.atLoad ? (std::vector<std::uint32_t>{65000, kHighScoreMaxMs})
                           : (std::vector<std::uint32_t>{65000, 70000}));
    }
    fs::remove(Bad());
    file.Write(File());
    // A file of exactly the bound is a longer file: it is read and not set aside.
    grow(kMaxHighScoreFileBytes);
    LoadHighScores();
    EXPECT_FALSE(fs::exists(Bad()));
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 70000u);
}

TEST_F(HighScoresTest, AFailedSaveKeepsTheFileAndTheTable)
{
    LoadHighScores();
    // A directory at the temporary name makes writing the new file fail before the real file is
    // touched.
    fs::create_directory(Temp()); // the temporary cannot be written
    test::LogCapture log;
    Enter("AB", 65000, 2);
    EXPECT_EQ(fixtures::ReadFileBytes(File()), std::string(kHighScoreFileBytes, '\0'));
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, 65000u);
    EXPECT_TRUE(log.Contains("[E]")) << log.Text();
}

TEST_F(HighScoresTest, AnUnwritableFolderLeavesTheTableInMemory)
{
    const fs::path blocker = harness.sandbox.Root() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    // The folder would have to be created under a regular file, so creating it fails.
    SetHighScoreFolder(blocker / "scores");
    test::LogCapture log;
    LoadHighScores();
    ExpectSane();
    EXPECT_TRUE(log.Contains("[E]")) << log.Text();
    Enter("AB", 65000, 0);
    // The entered time is kept in memory although the save cannot reach any file.
    EXPECT_EQ(gHighScoreTable[0][0].time_ms, 65000u);
}

TEST_F(HighScoresTest, EnteringTimes)
{
    LoadHighScores();
    for (int row = 0; row < 20; ++row) {
        // Rows 0 to 19 hold 61000 to 80000 in steps of 1000, named R0 to R19; rows 20 to 99 keep
        // their loaded defaults.
        gHighScoreTable[4][row].time_ms = 61000 + 1000 * static_cast<std::uint32_t>(row);
        std::snprintf(gHighScoreTable[4][row].name, 9, "R%d", row);
    }
    EXPECT_EQ(FindHighScoreRank(0, 4), -1);
    // 66000 equals row 5's time. The rank is 5, so a new time goes ahead of an equal one.
    EXPECT_EQ(FindHighScoreRank(66000, 4), 5) << "ahead of an equal time";
    EXPECT_EQ(FindHighScoreRank(600001, 4), -1);

    // NEW takes row 5, R5 moves to row 6, and gHighScoreEntered marks the new row.
    Enter("NEW", 66000, 4);
    EXPECT_STREQ(gHighScoreTable[4][5].name, "NEW");
    EXPECT_STREQ(gHighScoreTable[4][6].name, "R5");
    EXPECT_EQ(gHighScoreEntered[4][5], 1);
    // Entering the identical entry again leaves R5 at row 6, so no second NEW was inserted.
    Enter("NEW", 66000, 4);
    EXPECT_STREQ(gHighScoreTable[4][6].name, "R5") << "the same entry is kept once";

    const HighScoreEntry before = gHighScoreTable[4][98];
    // Row 11 now holds R10 at 71000 and row 12 holds R11 at 72000, so 71500 takes row 12 and R11
    // moves to row 13.
    Enter("TWELVE", 71500, 4);
    EXPECT_STREQ(gHighScoreTable[4][12].name, "TWELVE");
    EXPECT_STREQ(gHighScoreTable[4][11].name, "R10");
    EXPECT_STREQ(gHighScoreTable[4][13].name, "R11");
    // Row 98 moves to row 99, so the old last row fell out.
    EXPECT_STREQ(gHighScoreTable[4][99].name, before.name) << "the last row fell out";
}

// Equal times sit together below the rank: an entry already among them, at any
// depth, is not entered again; one that differs in any compared field is.
TEST_F(HighScoresTest, AnEntryAlreadyAmongEqualTimesIsKeptOnce)
{
    struct Case
    {
        const char* name;
        std::uint8_t mirror;
        std::uint8_t slot_car;
        bool entered;
    };
    // "A" and "B" with mirror 0 and car 0 match existing entries. A different mirror, a different
    // car or the name "AA" does not.
    const Case cases[] = {
        {"A", 0, 0, false}, {"B", 0, 0, false}, {"A", 1, 0, true},
        {"A", 0, 3, true},  {"AA", 0, 0, true},
    };
    LoadHighScores();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " mirror " << int{c.mirror} << " car " << int{c.slot_car});
        for (int row = 0; row < kHighScoreRows; ++row) {
            // Each case rebuilds track 4 from zeroed rows, so no state carries over between cases.
            gHighScoreTable[4][row] = {};
            gHighScoreTable[4][row].time_ms = 61000 + 1000 * static_cast<std::uint32_t>(row);
        }
        Enter("A", 66000, 4);
        Enter("B", 66000, 4);
        // B, entered last, sits at the rank, so A lies one deeper among the equal times.
        ASSERT_STREQ(gHighScoreTable[4][FindHighScoreRank(66000, 4) + 1].name, "A");
        const HighScoreTrack before = gHighScoreTable[4];
        Enter(c.name, 66000, 4, c.mirror, c.slot_car);
        // A whole-track byte compare: any change means the entry was inserted.
        EXPECT_EQ(std::memcmp(&before, &gHighScoreTable[4], sizeof before) != 0, c.entered);
    }
}

class SubmitTest : public HighScoresTest
{
protected:
    SubmitTest()
    {
        // Starts a game and runs one frame, so the sound words checked later follow the first
        // frame's music.
        harness.InitGame();
        harness.Frame(); // the sound starts
        // Marks the local car finished; SubmitHighScore ignores a race that is not finished.
        gCarView[gLocalSlot].finished = 1;
    }
    // The last two sound words (the music of the first frame comes before).
    std::vector<std::uint16_t> LastSounds()
    {
        const std::vector<std::uint16_t> words = harness.sounds.Words();
        // Takes at most the last two words, so a shorter list still yields a vector without going
        // out of range.
        return {words.end() - std::min<std::ptrdiff_t>(2, std::ssize(words)), words.end()};
    }
};

TEST_F(SubmitTest, ATopTenTimeAsksForTheNameEntry)
{
    SetTimer(5000);
    // 599999 is just under the bound and faster than every default row, so it ranks first and asks
    // for a name.
    SubmitHighScore(2, 599999, 0, 0, 3);
    EXPECT_EQ(gNameEntryActive, 1);
    EXPECT_EQ(gAttractPhase, -1);
    EXPECT_EQ(gHighlightRank, 0);
    EXPECT_EQ(gHighlightTrack, 2);
    EXPECT_EQ(gEntryTime, 599999u);
    EXPECT_EQ(LastSounds(), (std::vector<std::uint16_t>{0x8000, 0x8042}));
    // Until the name entry completes, the table still holds the default time.
    EXPECT_EQ(gHighScoreTable[2][0].time_ms, kHighScoreMaxMs) << "entered by the name entry";
}

TEST_F(SubmitTest, PlacesElevenToHundredAreEnteredAtOnceUnderTheSecondName)
{
    // Ten rows at 61000 push 70000 to row 10, the eleventh place, beyond the name entry's top ten.
    for (int row = 0; row < 10; ++row) {
        gHighScoreTable[3][row].time_ms = 61000;
    }
    gLocalSlot = 2;
    gCarView[2].finished = 1;
    SubmitHighScore(3, 70000, 0, 1, 5);
    EXPECT_EQ(gNameEntryActive, 0);
    EXPECT_EQ(gAttractPhase, 10) << "the phase before track 3's table";
    EXPECT_TRUE(IsTimerExpired());
    EXPECT_STREQ(gHighScoreTable[3][10].name, DefaultHighScoreNames[1]);
    EXPECT_EQ(gHighScoreTable[3][10].mirror, 1);
    EXPECT_EQ(gHighScoreTable[3][10].slot_car, 0x25);
    EXPECT_EQ(LastSounds(), (std::vector<std::uint16_t>{0x8000, 0x805c}));
    EXPECT_NE(gEndMusicTime, 0);
    // gLocalSlot is global, so it is set back for the tests that follow.
    gLocalSlot = 0;
}

TEST_F(SubmitTest, TimesThatDoNotCount)
{
    // A time of 600000 is not accepted here even though a loaded row may hold it. No highlight is
    // set and the phase becomes 2.
    SubmitHighScore(1, 600000, 0, 0, 0);
    EXPECT_EQ(gHighScoreTable[1][0].time_ms, kHighScoreMaxMs);
    EXPECT_EQ(gHighlightTrack, -1) << "600000 ms is no time";
    EXPECT_EQ(gAttractPhase, 2);

    // A demo race must leave both the phase and the table unchanged.
    gDemoRace = 1;
    gAttractPhase = 17;
    SubmitHighScore(1, 61000, 0, 0, 0);
    EXPECT_EQ(gAttractPhase, 17) << "the attract race changes nothing";
    EXPECT_EQ(gHighScoreTable[1][0].time_ms, kHighScoreMaxMs);
    gDemoRace = 0;

    gCarView[gLocalSlot].finished = 0;
    SubmitHighScore(1, 61000, 0, 0, 0);
    EXPECT_EQ(gAttractPhase, 2);
    EXPECT_EQ(gHighScoreTable[1][0].time_ms, kHighScoreMaxMs) << "an unfinished race";
}

// Damaged files of every kind load into a sane table.
TEST_F(HighScoresTest, DamagedFilesAlwaysLoadSorted)
{
    // A fixed seed makes the 2000 rounds the same on every run.
    std::mt19937 random(1234);
    HighScoreFileWriter valid;
    for (std::size_t track = 0; track < 7; ++track) {
        for (std::size_t row = 0; row < 100; ++row) {
            valid.Row(track, row,
                      {.time_ms = 60000 + 5000 * static_cast<std::uint32_t>(row),
                       .name = "NAME" + std::to_string(row),
                       .slot_car = static_cast<std::uint8_t>(row)});
        }
    }
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = valid.Bytes();
        // Between 1 and 64 random bytes are overwritten; a byte may be hit more than once.
        const int flips = 1 + static_cast<int>(random() % 64);
        for (int i = 0; i < flips; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        if (round % 7 == 0) {
            // Every seventh round resizes to anywhere from 0 to 31 bytes past the full size. This
            // yields short files, which are set aside, and longer files padded with zeros.
            bytes.resize(random() % (bytes.size() + 32));
        }
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
        LoadHighScores();
        ExpectSane();
        // ExpectSane's ASSERTs only leave the helper, so the loop stops here and reports which
        // round failed.
        if (HasFatalFailure()) {
            FAIL() << "round " << round;
        }
    }
}

} // namespace
} // namespace cvn
