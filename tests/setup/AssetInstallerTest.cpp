/*
 * Tests AssetInstaller against drive images, ROM files and folders made in a temporary folder that
 * each fixture test gets afresh. A test builds an installer for a data folder three levels below
 * that temporary folder. It registers sources with AddSource, then calls CheckRoom,
 * CreateTargetFolder, Extract, CopyAudioRom, Verify or ComputeCrc32. It then checks the files on
 * disk, the thrown text, Message() and ShortFiles(). Images come from the built drive fixtures, or
 * are assembled with DriveImageWriter to add odd records, short files or a missing file.
 * FileCallFaults lets a test record flushes or set the reported free space, and LogCapture
 * collects the log.
 */
#include "setup/AssetInstaller.h"

#include "fixtures/DriveFixtures.h"
#include "fixtures/DriveImageWriter.h"
#include "support/FileCallFaults.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveFixturePath;
using fixtures::DriveImageWriter;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Extracted files are padded to this block size, so WholeBlocks and the short-file sizes round to
// it.
constexpr uint64_t kBlock = 512;
// Records added under this entry sit in the drive's root folder.
constexpr uint32_t kRootEntry = fixtures::kDriveFixtureRootEntry;

// Expected Message() texts. When a file fails both drive checks, Verify joins kNotChd and
// kNoFileSystem with one space.
const std::string kNotChd = "File was not a valid CHD file.";
const std::string kNoFileSystem = "File did not have the correct file system.";
const std::string kWrongSize =
    "Audio ROM was the incorrect file size and therefore could not be the correct file.";
const std::string kUnreadable = "Failed to calculate checksum due an error reading the file.";
const std::string kEarlierGame =
    "Audio ROM was from the original Tidewater Dash and will not work.";
const std::string kWrongChecksum = "Audio ROM did not match the expected checksum.";

// A plain bitwise CRC-32 (reflected 0xEDB88320), kept apart from the code
// under test.
uint32_t ReferenceCrc32(const std::string& bytes)
{
    // The register starts at all ones and the result is inverted, so "123456789" gives 0xCBF43926
    // and empty input gives ~0xFFFFFFFF = 0.
    uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // Shifts right one bit for each input bit, folding in the reflected polynomial when
            // the bit shifted out is 1.
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

// Builds exactly kAudioRomBytes bytes, so the ROM passes Verify's size check, and the fill byte
// decides which checksum it matches. Index 12345 must lie inside that size.
std::string Rom(char fill)
{
    std::string rom(kAudioRomBytes, fill);
    rom[12345] = 'x';
    return rom;
}

// An extracted file is its whole extents: the fixture writer pads each file
// with zeros to its last block.
std::string WholeBlocks(std::string contents)
{
    // Rounds up to a multiple of 512: 700 bytes become (700 + 511) / 512 * 512 = 1024, 512 stays
    // 512, and an empty string stays empty.
    contents.resize((contents.size() + kBlock - 1) / kBlock * kBlock, '\0');
    return contents;
}

// Every file under `folder`, by its path relative to it.
std::set<std::string> FilesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    // Only regular files are collected, so an empty folder adds nothing. generic_string gives '/'
    // separators on every platform.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.insert(fs::relative(entry.path(), folder).generic_string());
        }
    }
    return files;
}

// Returns what() of an Exception the action throws. Any other exception type propagates and fails
// the test, and a normal return yields a fixed text, so a comparison fails with a readable value.
template <typename Exception> std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "<nothing thrown>";
}

class AssetInstallerTest : public testing::Test
{
protected:
    // None of home/, Corvane/ or Data/ exists until the installer or a test makes it, so tests can
    // see which parents were created.
    fs::path Target() const { return temp / "home/Corvane/Data"; }

    // Empty checksums give no chip any known values, so Verify accepts any ROM of the right size
    // (see VerifyTable).
    AssetInstaller Installer(AudioRomChecksums checksums = {})
    {
        return AssetInstaller(Target(), std::move(checksums));
    }

    fs::path Write(const std::string& name, const std::string& bytes)
    {
        WriteFile(temp / name, bytes);
        return temp / name;
    }

    // A copy of a built fixture under another name.
    fs::path Fixture(const char* fixture, const std::string& name)
    {
        // copy_file with default options throws if the name already exists, so each name is used
        // once per test.
        fs::copy_file(DriveFixturePath(fixture), temp / name);
        return temp / name;
    }

    // Each listed file holds its contents in whole blocks, and nothing else
    // was written.
    void ExpectExtracted(const std::vector<std::string>& paths)
    {
        // The whole set is compared first, so an extra or missing file fails even when every
        // listed file's contents match.
        std::set<std::string> expected(paths.begin(), paths.end());
        EXPECT_EQ(FilesUnder(Target()), expected);
        for (const std::string& path : paths) {
            std::string contents =
                fixtures::InstallFileContents(path, fixtures::kInstallFixtureFileBytes);
            // ASSERT leaves this helper at the first wrong file, so the test doesn't report
            // hundreds of failures.
            ASSERT_EQ(ReadFile(Target() / path), WholeBlocks(contents)) << path;
        }
    }

    TempDir temp;
};

TEST_F(AssetInstallerTest, ExtractsEveryListedFileOfBothDrives)
{
    std::vector<std::string> main = fixtures::MainDriveInstallPaths();
    std::vector<std::string> earlier = fixtures::EarlierDriveInstallPaths();
    // The sizes of both fixture lists are pinned before anything is extracted.
    ASSERT_EQ(main.size(), 291u);
    ASSERT_EQ(earlier.size(), 16u);
    std::vector<std::string> both = main;
    both.insert(both.end(), earlier.begin(), earlier.end());

    struct Drives
    {
        const char* main;
        const char* earlier;
    };
    // The raw image form always runs; the CHD form runs only when the CHD fixtures were built.
    std::vector<Drives> forms = {{"install-main.img", "install-earlier.img"}};
    if (fixtures::HaveChdFixtures()) {
        forms.push_back({"install-main.chd", "install-earlier.chd"});
    }
    for (const Drives& form : forms) {
        SCOPED_TRACE(form.main);
        // Each form starts from an empty data folder, so the first form's files cannot satisfy the
        // second form's checks.
        fs::remove_all(Target());
        AssetInstaller installer = Installer();
        installer.AddSource(AssetMainDrive, DriveFixturePath(form.main));
        installer.AddSource(AssetEarlierDrive, DriveFixturePath(form.earlier));
        installer.CreateTargetFolder();
        installer.Extract(AssetMainDrive);
        ExpectExtracted(main);
        // The earlier drive's files are added beside the main drive's without removing any, so the
        // second check expects both lists.
        installer.Extract(AssetEarlierDrive);
        ExpectExtracted(both);
    }
}

TEST_F(AssetInstallerTest, ExtractionKeepsAnExistingFolderAndReplacesItsFile)
{
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive, DriveFixturePath("install-main.img"));
    // One stale file sits at a listed path and one unlisted file sits beside it. The listed one
    // must end up with the fixture contents, and the other must stay.
    WriteFile(Target() / "DRONETEST/temp0.rom", std::string(100000, 's'));
    WriteFile(Target() / "DRONETEST/mine.txt", "kept");
    installer.Extract(AssetMainDrive);
    EXPECT_EQ(ReadFile(Target() / "DRONETEST/temp0.rom"),
              WholeBlocks(fixtures::InstallFileContents("DRONETEST/temp0.rom",
                                                        fixtures::kInstallFixtureFileBytes)));
    EXPECT_EQ(ReadFile(Target() / "DRONETEST/mine.txt"), "kept");
}

// Records the format allows besides the listed files: names that are empty,
// hold "/" or climb, one that repeats a listed path later, and a track folder
// named twice. Only the listed files are written, under the target folder.
TEST_F(AssetInstallerTest, OddNamesAndSharedFoldersOnTheDriveChangeNoPathWritten)
{
    std::vector<std::string> listed = fixtures::MainDriveInstallPaths();
    std::vector<std::string> stored = listed;
    // MIRROR1's files are not stored. Instead a record named MIRROR1 under TRACKS points at
    // TRACK1's folder entry, so one folder is reached by two names.
    std::erase_if(stored,
                  [](const std::string& path) { return path.starts_with("TRACKS/MIRROR1/"); });
    DriveImageWriter writer;
    fixtures::AddInstallFiles(writer, stored, fixtures::kInstallFixtureFileBytes);
    writer.AddRecord(writer.EntryOf("TRACKS"),
                     DriveImageWriter::Record(writer.EntryOf("TRACKS/TRACK1"), "MIRROR1"));
    // A five-byte stray file whose record is attached under empty, climbing, slash-holding and
    // absolute names. None of these may produce a file.
    fixtures::FixtureHeader stray;
    stray.size = 5;
    stray.extents = {writer.AddData("stray")};
    const uint32_t strayEntry = writer.AddEntry(stray);
    // "STATIC/objects.rom" holds '/' and equals a listed path, and its record comes after the real
    // file's record.
    for (const char* name : {"", "../../../../outside", "STATIC/objects.rom", "/tmp/stray"}) {
        writer.AddRecord(kRootEntry, DriveImageWriter::Record(strayEntry, name));
    }
    // An empty name, this time inside a subfolder rather than the root.
    writer.AddRecord(writer.EntryOf("STATIC"), DriveImageWriter::Record(strayEntry, ""));
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive, Write("odd.img", writer.Build()));
    installer.Extract(AssetMainDrive);

    // Only the image and the listed files may exist anywhere under the temporary folder.
    std::set<std::string> expected = {"odd.img"};
    for (const std::string& path : listed) {
        expected.insert("home/Corvane/Data/" + path);
        std::string source = path;
        // MIRROR1's files must hold TRACK1's contents, because its record points at TRACK1's
        // folder entry.
        if (source.starts_with("TRACKS/MIRROR1/")) {
            source.replace(0, std::string("TRACKS/MIRROR1").size(), "TRACKS/TRACK1");
        }
        ASSERT_EQ(ReadFile(Target() / path), WholeBlocks(fixtures::InstallFileContents(
                                                 source, fixtures::kInstallFixtureFileBytes)))
            << path;
    }
    EXPECT_EQ(FilesUnder(temp.path()), expected);
    // Every stored extent covers its file's size, so nothing is listed as short.
    EXPECT_TRUE(installer.ShortFiles().empty());
}

// Everything extracted is on the disk before the installer reports success:
// each file before it takes its name, each folder after its entries change,
// up to the user folder that holds the data folder.
TEST_F(AssetInstallerTest, ExtractionFlushesEveryFileAndFolderItWrote)
{
    // While this object is in scope, each flush call is recorded in `flushed`.
    test::FileCallFaults faults;
    std::set<fs::path> flushed;
    faults.OnFlush([&](const fs::path& what) { flushed.insert(what); });
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive, DriveFixturePath("install-main.img"));
    installer.CreateTargetFolder();
    installer.Extract(AssetMainDrive);
    // The Corvane folder is expected to be flushed because Data was created in it; home/ is not
    // expected.
    std::set<fs::path> expected = {Target().parent_path()};
    for (const std::string& path : InstalledFiles(AssetMainDrive)) {
        // Files are flushed under a ".tmp" name beside their target, which only takes the final
        // name afterwards.
        expected.insert(Target() / (path + ".tmp"));
        // Walks each folder from the file's own folder up to, but not including, the data folder;
        // the data folder is added once below.
        for (fs::path folder = (Target() / path).parent_path(); folder != Target();
             folder = folder.parent_path()) {
            expected.insert(folder);
        }
    }
    expected.insert(Target());
    // The sets must be equal, so a flush of anything else, such as a final file name or home/,
    // also fails.
    EXPECT_EQ(flushed, expected);
}

// A link already at a target is replaced, never written through: what it
// pointed to outside the data folder stays as it was.
TEST_F(AssetInstallerTest, ExtractionReplacesLinksAtItsTargets)
{
    const fs::path outside = temp / "outside";
    fs::create_directories(outside);
    fs::create_directories(Target() / "STATIC");
    const struct
    {
        const char* target; // under the data folder
        const char* linked; // under `outside`
        // True makes a symbolic link to the outside file; false makes a second hard-link name for
        // it.
        bool symbolic;
    } links[] = {
        {"STATIC/objects.rom", "symbolic.txt", true},
        {"STATIC/textures.rom", "hard.txt", false},
    };
    for (const auto& link : links) {
        WriteFile(outside / link.linked, std::string("mine: ") + link.linked);
        fs::create_directories((Target() / link.target).parent_path());
        if (link.symbolic) {
            fs::create_symlink(outside / link.linked, Target() / link.target);
        } else {
            fs::create_hard_link(outside / link.linked, Target() / link.target);
        }
    }
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive, DriveFixturePath("install-main.img"));
    installer.Extract(AssetMainDrive);

    for (const auto& link : links) {
        SCOPED_TRACE(link.target);
        EXPECT_EQ(ReadFile(outside / link.linked), std::string("mine: ") + link.linked);
        // A link count of 1 shows that the target's hard link was removed rather than written
        // through.
        EXPECT_EQ(fs::hard_link_count(outside / link.linked), 1u);
    }
    ExpectExtracted(fixtures::MainDriveInstallPaths());
    for (const char* path : {"STATIC/objects.rom", "STATIC/textures.rom"}) {
        // symlink_status doesn't follow links, so a symlink left at the target would not count as
        // a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target() / path))) << path;
    }
}

// Files whose extents hold less than their size are listed by drive; a
// drive extracted again starts its list again.
TEST_F(AssetInstallerTest, ListsTheFilesExtractedShort)
{
    // Builds an image whose files named in `cut` claim three blocks more in their header than
    // their extents hold.
    auto shortDrive = [&](const std::vector<std::string>& paths,
                          const std::vector<std::string>& cut, const std::string& name) {
        DriveImageWriter writer;
        fixtures::AddInstallFiles(writer, paths, fixtures::kInstallFixtureFileBytes);
        for (const std::string& path : cut) {
            writer.Header(writer.EntryOf(path)).size += 3 * kBlock;
        }
        return Write(name, writer.Build());
    };
    const std::vector<std::string> mainCut = {"TRACKS/TRACK1/dpath.rom", "STATIC/textures.rom"};
    const std::vector<std::string> earlierCut = {"CARS/DRONES/DRONE3/objects.rom"};
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive,
                        shortDrive(fixtures::MainDriveInstallPaths(), mainCut, "main.img"));
    installer.AddSource(AssetEarlierDrive, shortDrive(fixtures::EarlierDriveInstallPaths(),
                                                      earlierCut, "earlier.img"));
    // The earlier drive is extracted once and the main drive twice. The main drive's second pass
    // must not add its entries a second time.
    installer.Extract(AssetEarlierDrive);
    installer.Extract(AssetMainDrive);
    installer.Extract(AssetMainDrive);

    std::vector<std::string> paths;
    for (const ShortFile& file : installer.ShortFiles()) {
        paths.push_back(file.path);
        const uint64_t contents =
            fixtures::InstallFileContents(file.path, fixtures::kInstallFixtureFileBytes).size();
        // `size` is the header's claim and `written` is the padded contents. For 700 bytes of
        // contents, size is 700 + 1536 = 2236 and written is 1024.
        EXPECT_EQ(file.extracted.size, contents + 3 * kBlock) << file.path;
        EXPECT_EQ(file.extracted.written, (contents + kBlock - 1) / kBlock * kBlock) << file.path;
        EXPECT_EQ(fs::file_size(Target() / file.path), file.extracted.written) << file.path;
    }
    // In the order written: the front-end folders come before the tracks.
    EXPECT_EQ(paths, (std::vector<std::string>{"STATIC/textures.rom", "TRACKS/TRACK1/dpath.rom",
                                               "CARS/DRONES/DRONE3/objects.rom"}));
}

TEST_F(AssetInstallerTest, ListedFileMissingFromTheDriveFailsNamingIt)
{
    std::vector<std::string> paths = fixtures::MainDriveInstallPaths();
    // One listed file is removed from the stored data, so extraction meets a listed path the drive
    // lacks.
    std::erase(paths, "TRACKS/MIRROR3/dpath.rom");
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive,
                        Write("short.img", fixtures::MakeInstallDriveImage(paths, 600)));
    std::string text = ThrownText<fs::filesystem_error>([&] { installer.Extract(AssetMainDrive); });
    // The filesystem_error text names the missing path.
    EXPECT_NE(text.find("File not found: TRACKS/MIRROR3/dpath.rom"), std::string::npos) << text;
    // What came before stays.
    EXPECT_TRUE(fs::exists(Target() / "TRACKS/MIRROR3/roaddat.rom"));
    EXPECT_FALSE(fs::exists(Target() / "TRACKS/MIRROR3/worlds.rom"));
}

// The room check counts every byte the installation takes: the audio ROM
// copies, each extracted file in whole blocks, and a block for each folder it
// makes (home/, Corvane/, Data/ and the drive's folders). One block less than
// the whole is refused.
TEST_F(AssetInstallerTest, RoomCheckCountsTheRomCopiesTheFilesAndTheFoldersMade)
{
    // Allocation unit passed to SetFreeSpace. `whole` rounds up to it: 1 byte becomes 4096, 4096
    // stays 4096, and 4097 becomes 8192.
    constexpr std::uint64_t kSpaceBlock = 4096;
    const auto whole = [](std::uint64_t bytes) {
        return (bytes + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock;
    };
    AssetInstaller installer = Installer();
    installer.AddSource(AssetMainDrive, DriveFixturePath("install-main.img"));
    for (AssetId id : {AssetAudioU62, AssetAudioU61, AssetAudioU53, AssetAudioU49}) {
        installer.AddSource(id, Write(AudioRomFileName(id), Rom('r')));
    }
    // Each of the four ROM copies takes its size rounded up to a whole unit.
    const std::uint64_t roms = 4 * whole(kAudioRomBytes);
    std::uint64_t files = 0;
    std::set<fs::path> folders;
    const std::unique_ptr<ArcadeFileSystem> drive = installer.OpenDrive(AssetMainDrive);
    for (const std::string& path : InstalledFiles(AssetMainDrive)) {
        const FileEntry* entry = drive->Lookup(path);
        ASSERT_NE(entry, nullptr) << path;
        // Each file counts its extracted bytes, rounded up to whole units.
        files += whole(drive->ExtractedBytes(*entry));
        // Collects every folder from the file's folder up to the temporary folder. These are
        // home/, Corvane/, Data/ and the drive's folders, each counted once through the set.
        for (fs::path folder = (Target() / path).parent_path(); folder != temp.path();
             folder = folder.parent_path()) {
            folders.insert(folder);
        }
    }
    // More than three folders means the drive's own folders are counted as well as the three
    // data-folder levels.
    ASSERT_GT(folders.size(), 3u);
    const std::uint64_t all = roms + files + folders.size() * kSpaceBlock;
    struct Case
    {
        const char* name;
        std::uint64_t free;
        bool enough;
    };
    // Only free space of exactly `all` passes; dropping the folders, one folder's unit, or the ROM
    // copies must each be refused.
    const Case cases[] = {
        {"room for all", all, true},
        {"no room for the folders", roms + files, false},
        {"one folder's block short", all - kSpaceBlock, false},
        {"no room for the ROM copies", files + folders.size() * kSpaceBlock, false},
    };
    for (const Case& c : cases) {
        // Created per case, so each free-space figure applies to that case's CheckRoom only.
        test::FileCallFaults faults;
        faults.SetFreeSpace(c.free, kSpaceBlock);
        if (c.enough) {
            EXPECT_NO_THROW(installer.CheckRoom()) << c.name;
        } else {
            EXPECT_THROW(installer.CheckRoom(), std::runtime_error) << c.name;
        }
    }
    // CheckRoom only measures: not even the Corvane folder exists afterwards.
    EXPECT_FALSE(fs::exists(Target().parent_path())) << "nothing written";
}

// A drive moved away after it was chosen is the drive's fault, named with
// its reason, at the room check and at the extraction alike.
TEST_F(AssetInstallerTest, ADriveThatCannotBeOpenedAgainIsNamed)
{
    AssetInstaller installer = Installer();
    const fs::path drive = Fixture("install-main.img", "moved.img");
    installer.AddSource(AssetMainDrive, drive);
    // The image existed when AddSource was called and is gone before CheckRoom or Extract opens
    // it.
    fs::remove(drive);
    for (const auto& step :
         std::vector<std::function<void()>>{[&] { installer.CheckRoom(); },
                                            [&] {
                                                installer.Extract(AssetMainDrive);
                                            }}) {
        const std::string text = ThrownText<DriveImageUnreadable>(step);
        // rfind at position 0 returning 0 checks that the text starts with the path and the fixed
        // phrase; the reason follows it.
        EXPECT_EQ(text.rfind(drive.string() + ": The file could not be opened again: ", 0), 0u)
            << text;
    }
}

TEST_F(AssetInstallerTest, WrongIdsAndMissingSourcesThrow)
{
    AssetInstaller installer = Installer();
    // An id of the wrong kind for the call throws invalid_argument. The right kind with no source
    // added throws runtime_error naming the chip file or the drive.
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { installer.Extract(AssetAudioU53); }),
              "Invalid asset for extracting");
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { installer.CopyAudioRom(AssetMainDrive); }),
              "Invalid asset for copying");
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { installer.CopyAudioRom(AssetEarlierDrive); }),
              "Invalid asset for copying");
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { installer.CopyAudioRom(AssetAudioU61); }),
              "No file was chosen for audio.u61");
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { installer.Extract(AssetMainDrive); }),
              "No file was chosen for the \"tidekeep\" drive image");
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { (void)installer.OpenDrive(AssetEarlierDrive); }),
              "No file was chosen for the \"tidash\" drive image");
}

TEST_F(AssetInstallerTest, VerifyTable)
{
    const std::string wrong = Rom('w');
    const std::string earlier = Rom('e');
    const std::string right = Rom('r');
    // Both U62 and U61 list the right and the earlier CRC; U53 has no entry.
    const AudioRomChecksums checksums = {
        {AssetAudioU62, {ReferenceCrc32(right), ReferenceCrc32(earlier)}},
        {AssetAudioU61, {ReferenceCrc32(right), ReferenceCrc32(earlier)}},
    };
    // Three blocks of one byte, which is neither a CHD nor a file system.
    const std::string garbage(3 * kBlock, 'g');
    const bool chd = fixtures::HaveChdFixtures();

    struct Case
    {
        AssetId id;
        fs::path file;
        AudioRomChecksums checksums;
        bool result;
        std::string message;
    };
    std::vector<Case> cases = {
        {AssetAudioU62, Write("big.u62", right + "!"), checksums, false, kWrongSize},
        {AssetAudioU62, Write("small.u62", right.substr(1)), {}, false, kWrongSize},
        {AssetAudioU62, Write("wrong.u62", wrong), checksums, false, kWrongChecksum},
        {AssetAudioU61, Write("earlier.u61", earlier), checksums, false, kEarlierGame},
        {AssetAudioU61, Write("right.u61", right), checksums, true, ""},
        // A chip without known values passes on its size.
        {AssetAudioU53, Write("any.u53", wrong), checksums, true, ""},
        {AssetMainDrive, Write("x.chd", garbage), {}, false, kNotChd + " " + kNoFileSystem},
        {AssetEarlierDrive, Write("X.CHD", garbage), {}, false, kNotChd + " " + kNoFileSystem},
        {AssetMainDrive, Write("x.bin", garbage), {}, false, kNoFileSystem},
        {AssetMainDrive,
         Write("zeros.raw", std::string(8 * kBlock, '\0')),
         {},
         false,
         kNoFileSystem},
        {AssetMainDrive, Fixture("install-main.img", "tidekeep.raw"), {}, true, ""},
        {AssetMainDrive, Fixture("install-main.img", "tidekeep.bin"), {}, true, ""},
        {AssetMainDrive, Fixture("install-main.img", "TIDEKEEP.CHD.bin"), {}, true, ""},
        {static_cast<AssetId>(6), temp.path() / "tidekeep.raw", {}, false, ""},
    };
    if (chd) {
        std::vector<Case> chdCases = {
            {AssetMainDrive, Fixture("install-main.chd", "TIDEKEEP.CHD"), {}, true, ""},
            {AssetEarlierDrive, Fixture("install-earlier.chd", "tidash.img"), {}, true, ""},
            // The CHD tag with a broken header: known as a CHD by its contents.
            {AssetMainDrive,
             Write("broken.img", ReadFile(DriveFixturePath("small-none.chd")).substr(0, 40)),
             {},
             false,
             kNotChd + " " + kNoFileSystem},
        };
        cases.insert(cases.end(), chdCases.begin(), chdCases.end());
    }
    for (const Case& c : cases) {
        // A fresh installer per case, so Message() reflects only this Verify.
        AssetInstaller installer = Installer(c.checksums);
        EXPECT_EQ(installer.Verify(c.id, c.file), c.result) << c.file.filename();
        EXPECT_EQ(installer.Message(), c.message) << c.file.filename();
    }
}

TEST_F(AssetInstallerTest, ChipWithoutValuesLogsItsChecksum)
{
    test::LogCapture log;
    const std::string rom = Rom('q');
    AssetInstaller installer = Installer();
    EXPECT_TRUE(installer.Verify(AssetAudioU49, Write("audio.u49", rom)));
    // With no known values, Verify logs the chip file name and the CRC as eight upper-case hex
    // digits.
    EXPECT_TRUE(log.Contains(fmt::format("[I] audio.u49: CRC-32 {:08X}", ReferenceCrc32(rom))))
        << log.Text();
    EXPECT_TRUE(ShippedAudioRomChecksums().empty());
}

TEST_F(AssetInstallerTest, ComputeCrc32)
{
    AssetInstaller installer = Installer();
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(installer.ComputeCrc32(Write("check", "123456789")), 0xCBF43926u);
    // Across the 64 KiB reads and a short last one.
    std::string bytes = Rom('c') + std::string(70001, 'd');
    EXPECT_EQ(installer.ComputeCrc32(Write("long", bytes)), ReferenceCrc32(bytes));
    // An empty file gives 0, the same as ReferenceCrc32 of no bytes.
    EXPECT_EQ(installer.ComputeCrc32(Write("empty", "")), 0u);
    EXPECT_EQ(installer.Message(), "");

    // A missing file and a folder both return nullopt and set kUnreadable, each on a fresh
    // installer.
    for (const fs::path& unreadable : {temp.path() / "missing.u62", temp.path()}) {
        AssetInstaller fresh = Installer();
        EXPECT_EQ(fresh.ComputeCrc32(unreadable), std::nullopt) << unreadable;
        EXPECT_EQ(fresh.Message(), kUnreadable);
    }
}

// A missing ROM makes Verify throw the size query's filesystem_error, with
// no_such_file_or_directory and the file as path1, instead of returning false.
TEST_F(AssetInstallerTest, VanishedRomThrowsTheFileSizeError)
{
    AssetInstaller installer = Installer();
    try {
        (void)installer.Verify(AssetAudioU62, temp.path() / "gone.u62");
        ADD_FAILURE() << "verified a missing file";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        EXPECT_NE(std::string(error.what()).find("file size"), std::string::npos) << error.what();
        EXPECT_EQ(error.path1(), temp.path() / "gone.u62");
    }
}

TEST_F(AssetInstallerTest, CopiesAudioRomsUnderTheirChipNames)
{
    AssetInstaller installer = Installer();
    installer.AddSource(AssetAudioU62, Write("first.U62", Rom('1')));
    // A second source for the same chip leaves the first in place, as the check below shows.
    installer.AddSource(AssetAudioU62, Write("second.u62", Rom('2')));
    installer.AddSource(AssetAudioU49, Write("AUDIO.U49", Rom('4')));
    installer.CreateTargetFolder();
    // A second call on an existing folder must not throw.
    installer.CreateTargetFolder();
    // An existing plain file at a chip's name is overwritten with the ROM.
    WriteFile(Target() / "audio.u49", "old");
    // A link at a chip's name is replaced, not written through.
    WriteFile(temp / "someone-else", "not a ROM");
    fs::create_symlink(temp / "someone-else", Target() / "audio.u62");
    installer.CopyAudioRom(AssetAudioU62);
    installer.CopyAudioRom(AssetAudioU49);
    EXPECT_EQ(ReadFile(Target() / "audio.u62"), Rom('1')) << "the first source stays";
    EXPECT_EQ(ReadFile(Target() / "audio.u49"), Rom('4'));
    EXPECT_EQ(ReadFile(temp / "someone-else"), "not a ROM");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target() / "audio.u62")));
}

TEST_F(AssetInstallerTest, RomThatIsItsOwnTargetIsLeftInPlace)
{
    WriteFile(Target() / "audio.u53", Rom('3'));
    AssetInstaller installer = Installer();
    // The source is the target file itself; its contents must survive the copy.
    installer.AddSource(AssetAudioU53, Target() / "audio.u53");
    installer.CopyAudioRom(AssetAudioU53);
    // Also when reached by another spelling of the same path.
    AssetInstaller again = Installer();
    // "../Data/./" reaches the same file through another spelling.
    again.AddSource(AssetAudioU53, Target() / "../Data/./audio.u53");
    again.CopyAudioRom(AssetAudioU53);
    EXPECT_EQ(ReadFile(Target() / "audio.u53"), Rom('3'));
}

TEST(LowerCaseExtension, LowersAsciiOnly)
{
    EXPECT_EQ(LowerCaseExtension("a/X.CHD"), ".chd");
    EXPECT_EQ(LowerCaseExtension("AUDIO.U53"), ".u53");
    // A name without a dot gives an empty extension.
    EXPECT_EQ(LowerCaseExtension("noextension"), "");
    // Bytes outside ASCII are kept as they are; only the ASCII letter is lowered.
    EXPECT_EQ(LowerCaseExtension("f.\xC3\x89X"), ".\xC3\x89x");
}

} // namespace
} // namespace cvn
