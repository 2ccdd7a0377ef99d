/*
 * Tests ArcadeFileSystem against drive images that DriveImageWriter builds in memory, often with
 * header fields patched after Build to plant damage. The fixture writes each image to a temporary
 * drive.img and mounts it through RawDriveImage; one test mounts a CountingImage instead to count
 * reads. The tests cover the home block, the size and magic of index.sys and file headers, how
 * directory records are parsed into exact paths, how extents and sizes shape reading and
 * extraction, the damage the mount rejects, and the damage found only when a file is read or
 * written.
 */
#include "setup/ArcadeFileSystem.h"

#include "fixtures/DriveImageWriter.h"
#include "setup/RawDriveImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveImageWriter;
using fixtures::FixtureHeader;
using fixtures::PatchU32;
using test::ReadFile;
using test::TempDir;
using test::Text;
using test::WriteFile;

// Offsets within a header block are relative to the block, and HeaderField turns them into image
// offsets with this block size.
constexpr uint32_t kBlock = 512;
// The root directory's index entry: records added under it appear at the top of the path table.
constexpr uint32_t kRoot = 2;
// Byte offset, within a file header block, of the 32-bit size field that the tests patch.
constexpr uint64_t kHeaderSizeOffset = 4;
// Byte offset, within a file header block, of the first extent; the word 4 bytes later is patched
// as that extent's second field.
constexpr uint64_t kHeaderExtentsOffset = 24;

// The four bytes PatchU32 writes for value, used to hand-build records and the zero end word of a
// directory.
std::string LittleEndian32(uint32_t value)
{
    std::string bytes(4, '\0');
    PatchU32(bytes, 0, value);
    return bytes;
}

// A plain file named by no directory yet, stored in one extent.
uint32_t AddUnnamedFile(DriveImageWriter& writer, std::string_view contents)
{
    // The type is left at FixtureHeader's default, which the tests use for plain files, unlike
    // AddUnnamedDirectory.
    FixtureHeader header;
    header.size = static_cast<uint32_t>(contents.size());
    header.extents = {writer.AddData(contents)};
    // Returns the new index entry; nothing reaches it until a record naming it is added with
    // AddRecord.
    return writer.AddEntry(header);
}

// A directory header with no records yet; tests add records to the returned entry to build unusual
// trees, such as shared or self-naming folders.
uint32_t AddUnnamedDirectory(DriveImageWriter& writer)
{
    FixtureHeader header;
    header.type = fixtures::kDriveFixtureDirectoryType;
    return writer.AddEntry(header);
}

// Image offset of a field in an entry's header, for example header block 3 and the size field give
// 3 * 512 + 4 = 1540.
uint64_t HeaderField(const DriveImageWriter& writer, uint32_t entry, uint64_t field)
{
    return uint64_t{writer.HeaderBlock(entry)} * kBlock + field;
}

// A drive whose root holds one record, made for a file that no other
// record names.
std::string WithRootRecord(const std::function<std::string(uint32_t file)>& record)
{
    // The callback gets the new file's index entry and returns raw record bytes, so a case can
    // hand-craft a malformed record.
    DriveImageWriter writer;
    writer.AddRecord(kRoot, record(AddUnnamedFile(writer, "a")));
    return writer.Build();
}

// A drive with one folder whose header field at `field` is set to `value`.
std::string WithDirectoryField(uint64_t field, uint32_t value)
{
    DriveImageWriter writer;
    uint32_t directory = writer.AddDirectory("DIR");
    // The patch must follow Build, since it edits the finished bytes at the folder's header block.
    std::string image = writer.Build();
    PatchU32(image, HeaderField(writer, directory, field), value);
    return image;
}

// A drive held in memory that counts the reads made of it.
class CountingImage final : public DriveImage
{
public:
    CountingImage(std::string bytes, size_t& reads)
        : DriveImage("counting.img"), bytes_(std::move(bytes)), reads_(reads)
    {
    }

    void Read(std::span<uint8_t> target, uint64_t offset, uint64_t length) override
    {
        CheckTarget(target, length);
        // Written as a comparison against bytes_.size() - offset so that offset + length never
        // overflows; the throw matches the exception type the tests expect for reads past the end.
        if (offset > bytes_.size() || length > bytes_.size() - offset) {
            throw std::ios_base::failure("read past the end");
        }
        std::copy_n(bytes_.data() + offset, length, target.data());
        ++reads_;
    }
    uint64_t Size() const override { return bytes_.size(); }

private:
    // The bytes are already in memory, so opening and closing have nothing to do.
    void Open() override {}
    void Close() override {}

    std::string bytes_;
    size_t& reads_;
};

// Each test gets its own TempDir, and extracted_ carries the last Extract result between a call
// and its checks.
class ArcadeFileSystemTest : public testing::Test
{
protected:
    // The image, made `sparseBytes` long with a sparse tail when it is shorter.
    ArcadeFileSystem Mount(const std::string& image, uint64_t sparseBytes = 0)
    {
        // resize_file pads the file with a sparse zero tail, so a huge extent can lie inside the
        // image without writing its bytes.
        WriteFile(temp_ / "drive.img", image);
        if (sparseBytes > image.size()) {
            fs::resize_file(temp_ / "drive.img", sparseBytes);
        }
        return ArcadeFileSystem(std::make_unique<RawDriveImage>(temp_ / "drive.img"));
    }

    // The bytes written; extracted_ holds what the extraction reported.
    std::string Extract(ArcadeFileSystem& drive, std::string_view path)
    {
        // Every call overwrites temp_/out, so the returned bytes and extracted_ always describe
        // the latest extraction.
        extracted_ = drive.ExtractFile(path, temp_ / "out");
        return ReadFile(temp_ / "out");
    }

    void ExpectMountFailure(const std::string& image, std::string_view message)
    {
        // Only std::runtime_error is caught and its message matched as a substring; a successful
        // mount fails the test, and any other exception type escapes and fails it too.
        try {
            Mount(image);
            ADD_FAILURE() << "mounted; expected: " << message;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
                << error.what() << "\nexpected: " << message;
        }
    }

    TempDir temp_;
    ExtractedFile extracted_;
};

TEST_F(ArcadeFileSystemTest, MountsNestedFoldersAndFindsFilesByExactPath)
{
    DriveImageWriter writer;
    writer.AddFile("TRACKS/TRACK1/objects.rom", "track one");
    writer.AddFile("TRACKS/MIRROR1/objects.rom", "mirror one");
    writer.AddFile("STATIC/textures.rom", std::string(1300, 't'));
    writer.AddFile("top.txt", "top");
    writer.AddDirectory("EMPTY");
    ArcadeFileSystem drive = Mount(writer.Build());

    // With default options the home block is block 0.
    EXPECT_EQ(drive.HomeBlockNumber(), 0u);
    const FileEntry& track = drive.Find("TRACKS/TRACK1/objects.rom");
    EXPECT_EQ(track.path, "TRACKS/TRACK1/objects.rom");
    EXPECT_EQ(track.name, "objects.rom");
    EXPECT_EQ(track.size, 9u);
    EXPECT_EQ(track.indexEntry, writer.EntryOf("TRACKS/TRACK1/objects.rom"));
    // ReadHeader takes a header block number; ReadFile returns exactly the file's size, while
    // extraction below pads to whole blocks.
    EXPECT_EQ(Text(drive.ReadFile(drive.ReadHeader({writer.HeaderBlock(track.indexEntry)}))),
              "track one");
    // "mirror one" is 10 bytes, padded with 502 zeros to one 512-byte block; the 1300 bytes below
    // fill three blocks, so 236 zeros follow.
    EXPECT_EQ(Extract(drive, "TRACKS/MIRROR1/objects.rom"), "mirror one" + std::string(502, '\0'));
    EXPECT_EQ(Extract(drive, "STATIC/textures.rom"),
              std::string(1300, 't') + std::string(236, '\0'));
    EXPECT_EQ(drive.Find("top.txt").size, 3u);

    // Lookup is exact: case differs, folders are not files, and a leading slash is not stripped.
    for (const char* missing : {"tracks/track1/objects.rom", "TRACKS", "EMPTY", "/top.txt"}) {
        try {
            drive.Find(missing);
            ADD_FAILURE() << missing;
        } catch (const fs::filesystem_error& error) {
            // A missing path is a filesystem_error with no_such_file_or_directory whose message
            // names the path.
            EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
            EXPECT_NE(std::string(error.what()).find(std::string("File not found: ") + missing),
                      std::string::npos);
        }
    }
}

TEST_F(ArcadeFileSystemTest, HomeBlock)
{
    DriveImageWriter::Options options;
    options.homeInBlockOne = true;
    DriveImageWriter inBlockOne(options);
    inBlockOne.AddFile("a", "a");
    EXPECT_EQ(Mount(inBlockOne.Build()).HomeBlockNumber(), 1u);

    std::string strayByte = DriveImageWriter(options).Build();
    // One nonzero byte at offset 300, inside block 0, is enough to reject an image whose home
    // block is block 1.
    strayByte[300] = 1;
    ExpectMountFailure(strayByte, "Home block does not have expected ID");
    std::string badId = DriveImageWriter().Build();
    // Flipping the lowest bit of the first byte breaks the ID of the default home block.
    badId[0] ^= 1;
    ExpectMountFailure(badId, "Home block does not have expected ID");
}

TEST_F(ArcadeFileSystemTest, IndexSize)
{
    // No files: index.sys, the spare entry and the root, 36 bytes.
    DriveImageWriter writer;
    std::string image = writer.Build();
    // Each index entry is 12 bytes, so 36 bytes give 3 entries, with the root as entry 2.
    EXPECT_EQ(Mount(image).IndexEntryCount(), 3u);

    // 37 is not a multiple of 12, so the size cannot match any whole number of entries.
    PatchU32(image, HeaderField(writer, 0, kHeaderSizeOffset), 37);
    ExpectMountFailure(image, "index.sys file size did not match expected size");
    // 24 bytes give only entries 0 and 1, leaving none for the root.
    PatchU32(image, HeaderField(writer, 0, kHeaderSizeOffset), 24);
    ExpectMountFailure(image, "none for the root directory");
}

TEST_F(ArcadeFileSystemTest, HeaderMagic)
{
    DriveImageWriter writer;
    uint32_t file = writer.AddFile("DIR/file", "x");
    std::string image = writer.Build();
    // Entry 0 is index.sys itself, so the magic is checked on index.sys, on a directory and on a
    // file header.
    for (uint32_t entry : {0u, writer.EntryOf("DIR"), file}) {
        std::string bad = image;
        bad[uint64_t{writer.HeaderBlock(entry)} * kBlock] ^= 1;
        ExpectMountFailure(bad, "Block does not have expected index.sys or file header");
    }
}

TEST_F(ArcadeFileSystemTest, DirectoryRecords)
{
    DriveImageWriter writer;
    uint32_t a = AddUnnamedFile(writer, "a");
    uint32_t longName = AddUnnamedFile(writer, "long");
    uint32_t first = AddUnnamedFile(writer, "first");
    uint32_t second = AddUnnamedFile(writer, "second");
    uint32_t hidden = AddUnnamedFile(writer, "hidden");
    uint32_t dots = AddUnnamedDirectory(writer);
    uint32_t inner = AddUnnamedFile(writer, "inner");

    // Records in the root: a plain one, a long one, the "." and ".." pair, a folder named "...", a
    // duplicate name and a hidden record.
    writer.AddRecord(kRoot, DriveImageWriter::Record(a, "a"));
    // A length byte of 0 is a record of 261 bytes.
    std::string record = LittleEndian32(longName) + '\0' + "long";
    // Pads the record to the 261 bytes that a length byte of 0 takes, so the next record must
    // start after them.
    record.resize(261, '\0');
    writer.AddRecord(kRoot, record);
    // "." and ".." name the root itself, yet the mount succeeds, so these two names are skipped
    // rather than treated as a loop, while "..." below is an ordinary folder.
    writer.AddRecord(kRoot, DriveImageWriter::Record(kRoot, "."));
    writer.AddRecord(kRoot, DriveImageWriter::Record(kRoot, ".."));
    writer.AddRecord(kRoot, DriveImageWriter::Record(dots, "..."));
    writer.AddRecord(dots, DriveImageWriter::Record(inner, "inner"));
    // Two records named "dup": the table keeps the first, as Find checks below.
    writer.AddRecord(kRoot, DriveImageWriter::Record(first, "dup"));
    writer.AddRecord(kRoot, DriveImageWriter::Record(second, "dup"));
    // An end word ends the directory although records follow it.
    writer.AddRecord(kRoot, LittleEndian32(0) + DriveImageWriter::Record(hidden, "hidden"));
    ArcadeFileSystem drive = Mount(writer.Build());

    // Extraction pads to a block, so only the first byte is compared.
    EXPECT_EQ(Extract(drive, "a").substr(0, 1), "a");
    EXPECT_EQ(drive.Find("long").indexEntry, longName);
    EXPECT_EQ(drive.Find(".../inner").indexEntry, inner);
    EXPECT_EQ(drive.Find("dup").indexEntry, first);
    EXPECT_THROW(drive.Find("hidden"), fs::filesystem_error);
    EXPECT_THROW(drive.Find("."), fs::filesystem_error);
}

// Names are keys of the path table, whatever their bytes; a directory named
// in two folders is walked from each. Only the caller's target is written.
TEST_F(ArcadeFileSystemTest, EveryNameAndSharedDirectoriesMount)
{
    DriveImageWriter writer;
    uint32_t empty = AddUnnamedFile(writer, "empty");
    uint32_t slashed = AddUnnamedFile(writer, "slashed");
    uint32_t climbing = AddUnnamedFile(writer, "climbing");
    uint32_t odd = AddUnnamedFile(writer, "odd");
    uint32_t shared = AddUnnamedDirectory(writer);
    uint32_t inShared = AddUnnamedFile(writer, "shared");
    writer.AddRecord(kRoot, DriveImageWriter::Record(empty, ""));
    writer.AddRecord(kRoot, DriveImageWriter::Record(slashed, "a/b"));
    writer.AddRecord(kRoot, DriveImageWriter::Record(climbing, "../../x"));
    writer.AddRecord(kRoot, DriveImageWriter::Record(odd, "\x01\xFF\\ *"));
    writer.AddRecord(shared, DriveImageWriter::Record(inShared, "f"));
    // AddDirectory returns the new folder's entry, so the shared folder is named S both in A and
    // in B/C.
    writer.AddRecord(writer.AddDirectory("A"), DriveImageWriter::Record(shared, "S"));
    writer.AddRecord(writer.AddDirectory("B/C"), DriveImageWriter::Record(shared, "S"));
    // The folder a/ with its b comes after the record "a/b": the first stays.
    writer.AddFile("a/b", "later");
    ArcadeFileSystem drive = Mount(writer.Build());

    const struct
    {
        const char* path;
        uint32_t entry;
        const char* contents;
    } files[] = {
        {"", empty, "empty"},
        {"a/b", slashed, "slashed"},
        {"../../x", climbing, "climbing"},
        {"\x01\xFF\\ *", odd, "odd"},
        {"A/S/f", inShared, "shared"},
        {"B/C/S/f", inShared, "shared"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(drive.Find(file.path).indexEntry, file.entry);
        // Each file fits in one block, so extraction writes its contents and then zeros up to 512
        // bytes.
        EXPECT_EQ(Extract(drive, file.path),
                  file.contents + std::string(kBlock - std::strlen(file.contents), '\0'));
    }
    EXPECT_EQ(drive.Find("B/C/S/f").name, "f");
    EXPECT_EQ(drive.Find("../../x").name, "../../x");
    // Only drive.img and out may exist, so names such as "../../x" never reach the host file
    // system and no leftovers remain.
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(temp_.path())) {
        written.insert(fs::relative(entry.path(), temp_.path()).generic_string());
    }
    EXPECT_EQ(written, (std::set<std::string>{"drive.img", "out"}));
}

// Ten folders that each name the next twice: the last is reached by 1024
// routes and walked along each, but every folder is read once.
TEST_F(ArcadeFileSystemTest, ADirectoryReachedByManyRoutesIsReadOnce)
{
    constexpr int kLevels = 10;
    DriveImageWriter writer;
    uint32_t first = AddUnnamedDirectory(writer);
    // Both records of each level name the same next folder, so the routes double at every level:
    // 2^10 = 1024 to the last.
    writer.AddRecord(kRoot,
                     DriveImageWriter::Record(first, "a") + DriveImageWriter::Record(first, "b"));
    uint32_t file = AddUnnamedFile(writer, "f");
    // The file lies in the first folder, so only "a/f" and "b/f" reach it.
    writer.AddRecord(first, DriveImageWriter::Record(file, "f"));
    uint32_t level = first;
    for (int depth = 1; depth < kLevels; ++depth) {
        uint32_t next = AddUnnamedDirectory(writer);
        writer.AddRecord(level,
                         DriveImageWriter::Record(next, "a") + DriveImageWriter::Record(next, "b"));
        level = next;
    }
    size_t reads = 0;
    // Built straight from the bytes, with no temporary file, so that every read passes through the
    // counter.
    ArcadeFileSystem drive(std::make_unique<CountingImage>(writer.Build(), reads));

    EXPECT_EQ(drive.Find("a/f").indexEntry, file);
    EXPECT_EQ(drive.Find("b/f").indexEntry, file);
    // The home block, index.sys, the file's header once per route and each
    // folder's header and contents once: 26. Reading a folder afresh on
    // every route takes some 3000.
    EXPECT_LE(reads, 8u + 2 * (kLevels + 1)) << "reads";
}

TEST_F(ArcadeFileSystemTest, ExtentsAndSizes)
{
    DriveImageWriter writer;
    // Extents 0 and 2 used, 1 empty.
    FixtureHeader gap;
    // The middle extent is empty, with the used extents on both sides.
    gap.extents = {
        writer.AddData(std::string(kBlock, '0')), {}, writer.AddData(std::string(kBlock, '2'))};
    gap.size = 2 * kBlock;
    writer.AddRecord(kRoot, DriveImageWriter::Record(writer.AddEntry(gap), "gap"));
    // No extents, size 100.
    FixtureHeader hollow;
    hollow.size = 100;
    writer.AddRecord(kRoot, DriveImageWriter::Record(writer.AddEntry(hollow), "hollow"));
    writer.AddFile("empty", "");
    // Five one-block extents, stored in the opposite order on the drive.
    FixtureHeader five;
    for (char part = '5'; part >= '1'; --part) {
        // Inserting at the front while counting down lists '1' to '5' in the header, while the
        // block of '5' is added first and so lies earliest on the drive.
        five.extents.insert(five.extents.begin(), writer.AddData(std::string(kBlock, part)));
    }
    // 2460 bytes end inside the fifth block, so all five blocks are written.
    five.size = 5 * kBlock - 100;
    writer.AddRecord(kRoot, DriveImageWriter::Record(writer.AddEntry(five), "five"));
    // Three two-block extents; the size ends inside the second.
    FixtureHeader early;
    for (char part : {'x', 'y', 'z'}) {
        early.extents.push_back(writer.AddData(std::string(2 * kBlock, part)));
    }
    // 1500 bytes end inside the second extent, so ceil(1500 / 512) = 3 blocks are written: both x
    // blocks and one y block.
    early.size = 1500;
    writer.AddRecord(kRoot, DriveImageWriter::Record(writer.AddEntry(early), "early"));
    std::string image = writer.Build();
    ArcadeFileSystem drive = Mount(image);

    const FileEntry& gapEntry = drive.Find("gap");
    // Find reports one extent for gap, though ReadFile on its header returns both used extents.
    EXPECT_EQ(gapEntry.extents.size(), 1u);
    FileHeader gapHeader = drive.ReadHeader({writer.HeaderBlock(gapEntry.indexEntry)});
    EXPECT_EQ(Text(drive.ReadFile(gapHeader)), std::string(kBlock, '0') + std::string(kBlock, '2'));
    FileHeader hollowHeader =
        drive.ReadHeader({writer.HeaderBlock(drive.Find("hollow").indexEntry)});
    // No extents and a size of 100 read as 100 zeros.
    EXPECT_EQ(Text(drive.ReadFile(hollowHeader)), std::string(100, '\0'));

    // Extents holding fewer bytes than the size come out short, and say so.
    EXPECT_EQ(Extract(drive, "gap"), std::string(kBlock, '0'));
    EXPECT_TRUE(extracted_.IsShort());
    EXPECT_EQ(extracted_.written, kBlock);
    EXPECT_EQ(extracted_.size, 2 * kBlock);
    // hollow has no extents, so nothing is written, and it is still short of its size.
    EXPECT_EQ(Extract(drive, "hollow"), "");
    EXPECT_TRUE(extracted_.IsShort());
    EXPECT_EQ(extracted_.written, 0u);

    // Whole files: the extents in order up to the size's last block.
    const struct
    {
        const char* path;
        std::string contents;
    } whole[] = {
        {"empty", ""},
        {"five", std::string(kBlock, '1') + std::string(kBlock, '2') + std::string(kBlock, '3') +
                     std::string(kBlock, '4') + std::string(kBlock, '5')},
        {"early", std::string(2 * kBlock, 'x') + std::string(kBlock, 'y')},
    };
    for (const auto& file : whole) {
        EXPECT_EQ(Extract(drive, file.path), file.contents) << file.path;
        EXPECT_FALSE(extracted_.IsShort()) << file.path;
        EXPECT_EQ(extracted_.written, file.contents.size()) << file.path;
    }
}

// An extent may claim far more of the drive than its file's size: only the
// size's blocks are read and written, and only they must lie in the image.
TEST_F(ArcadeFileSystemTest, ExtractionStopsAtTheSizesLastBlock)
{
    const struct
    {
        const char* what;
        uint32_t blocks;
        uint64_t sparseBytes;
    } cases[] = {
        {"64 MiB extent on a sparse image", (64u << 20) / kBlock, uint64_t{80} << 20},
        {"2 TiB extent past the end of the image", 0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriveImageWriter writer;
        FixtureHeader header;
        header.size = 1;
        // The extent starts at the data block holding "h" but claims c.blocks blocks.
        header.extents = {{writer.AddData("h").start, c.blocks}};
        writer.AddRecord(kRoot, DriveImageWriter::Record(writer.AddEntry(header), "one"));
        ArcadeFileSystem drive = Mount(writer.Build(), c.sparseBytes);
        // A size of 1 needs only the first block, so one block is written and the rest of the
        // claim is never read.
        EXPECT_EQ(Extract(drive, "one"), "h" + std::string(kBlock - 1, '\0'));
        EXPECT_EQ(extracted_.written, kBlock);
        EXPECT_FALSE(extracted_.IsShort());
    }
}

TEST_F(ArcadeFileSystemTest, DamageFoundByTheMount)
{
    struct Case
    {
        const char* what;
        std::function<std::string()> build;
        const char* message;
    };
    const Case cases[] = {
        {"directory naming itself",
         [] {
             DriveImageWriter writer;
             uint32_t dir = writer.AddDirectory("LOOP");
             // The folder holds a record naming itself, which the mount rejects.
             writer.AddRecord(dir, DriveImageWriter::Record(dir, "again"));
             return writer.Build();
         },
         "holds \"again\", which contains it"},
        {"directory naming its parent",
         [] {
             DriveImageWriter writer;
             uint32_t up = writer.AddDirectory("A");
             writer.AddRecord(writer.AddDirectory("A/B"), DriveImageWriter::Record(up, "up"));
             return writer.Build();
         },
         "directory \"A/B\" holds \"up\", which contains it"},
        {"index entry out of range",
         [] { return WithRootRecord([](uint32_t) { return DriveImageWriter::Record(999, "x"); }); },
         "names index entry 999, but index.sys has 4 entries"},
        {"name without its terminator",
         [] {
             // A length byte of 3 with "abc" and nothing after it leaves the name unterminated at
             // the end of the directory.
             return WithRootRecord([](uint32_t a) { return LittleEndian32(a) + '\x03' + "abc"; });
         },
         "has a name without its terminator"},
        {"record cut off by the directory's size",
         [] {
             DriveImageWriter writer;
             writer.AddFile("a", "a");
             writer.AddFile("b", "b");
             std::string image = writer.Build();
             // The root's size is set to one record plus 2 bytes, so the second record starts
             // inside the size but cannot end within it.
             PatchU32(image, HeaderField(writer, kRoot, kHeaderSizeOffset),
                      static_cast<uint32_t>(DriveImageWriter::Record(0, "a").size() + 2));
             return image;
         },
         "ends inside a record"},
        {"directory extent past the end",
         [] { return WithDirectoryField(kHeaderExtentsOffset, 0x00FFFFFF); },
         "runs past the end of the drive image"},
        {"folders nested 70 deep",
         [] {
             DriveImageWriter writer;
             std::string path = "D";
             // Builds "D/D/.../D" with 70 levels, which the mount rejects as too deep.
             for (int level = 1; level < 70; ++level) {
                 path += "/D";
             }
             writer.AddFile(path + "/file", "deep");
             return writer.Build();
         },
         "levels deep"},
        {"folders shared by many records",
         [] {
             // Each level names the next one twice: 2^20 routes to the last,
             // each walked, until the records run out.
             DriveImageWriter writer;
             uint32_t level = kRoot;
             for (int depth = 0; depth < 20; ++depth) {
                 uint32_t next = AddUnnamedDirectory(writer);
                 writer.AddRecord(level, DriveImageWriter::Record(next, "a") +
                                             DriveImageWriter::Record(next, "b"));
                 level = next;
             }
             return writer.Build();
         },
         "takes the drive past 65536 directory records"},
        {"more records than a drive holds",
         [] {
             DriveImageWriter writer;
             std::string dots;
             // The loop runs 65537 times; every "." record counts toward the limit even though it
             // is skipped.
             for (int record = 0; record <= 1 << 16; ++record) {
                 dots += DriveImageWriter::Record(kRoot, ".");
             }
             writer.AddRecord(kRoot, dots);
             return writer.Build();
         },
         "takes the drive past 65536 directory records"},
        {"long paths named many times",
         [] {
             // 63 levels of 255-character names, then 1100 records of one
             // file: 16 KiB of path each, 18 MiB in all.
             DriveImageWriter writer;
             const std::string name(255, 'n');
             uint32_t level = kRoot;
             for (int depth = 0; depth < 63; ++depth) {
                 uint32_t next = AddUnnamedDirectory(writer);
                 writer.AddRecord(level, DriveImageWriter::Record(next, name));
                 level = next;
             }
             uint32_t file = AddUnnamedFile(writer, "f");
             std::string records;
             for (int record = 0; record < 1100; ++record) {
                 records += DriveImageWriter::Record(file, name);
             }
             writer.AddRecord(level, records);
             return writer.Build();
         },
         "takes the file table past 16777216 bytes of paths"},
        {"index.sys past what records can name",
         [] {
             DriveImageWriter writer;
             std::string image = writer.Build();
             // 12 * (2^24 + 1) bytes give 16777217 entries, one more than the limit in the
             // message.
             PatchU32(image, HeaderField(writer, 0, kHeaderSizeOffset), 12 * ((1u << 24) + 1));
             return image;
         },
         "index.sys has 16777217 entries, more than directory records can name (16777216)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectMountFailure(c.build(), c.message);
    }
}

// Sizes past the extents read as zeros without memory for them: a directory
// ends at its first zero word, index entries past the extents name block 0.
TEST_F(ArcadeFileSystemTest, SizesPastTheExtentsReadAsZeros)
{
    DriveImageWriter writer;
    uint32_t directory = writer.AddDirectory("DIR");
    writer.AddFile("DIR/file", "x");
    std::string image = writer.Build();
    // Sizes far beyond DIR's one block and index.sys's real 36 bytes; the mount succeeds, with
    // 1000 entries reported below.
    PatchU32(image, HeaderField(writer, directory, kHeaderSizeOffset), 0xFFFFFFF0);
    PatchU32(image, HeaderField(writer, 0, kHeaderSizeOffset), 12 * 1000);
    ArcadeFileSystem drive = Mount(image);
    EXPECT_EQ(drive.IndexEntryCount(), 1000u);
    // DIR's walk ends at the zero word after its one real record, so the file is still found.
    EXPECT_EQ(Extract(drive, "DIR/file").substr(0, 1), "x");
}

// A directory's size may run blocks past its extents: ReadFile extends its
// contents with zeros to the size and the mount walks it.
TEST_F(ArcadeFileSystemTest, ADirectoryLongerThanItsExtentsReadsAsZeros)
{
    DriveImageWriter writer;
    uint32_t directory = writer.AddDirectory("DIR");
    writer.AddFile("DIR/file", "x");
    std::string image = writer.Build();
    const uint32_t size = 4 * kBlock;
    // Four blocks of size against DIR's one block of extents.
    PatchU32(image, HeaderField(writer, directory, kHeaderSizeOffset), size);
    ArcadeFileSystem drive = Mount(image);

    const std::vector<uint8_t> contents =
        drive.ReadFile(drive.ReadHeader({writer.HeaderBlock(directory)}));
    const std::string record = DriveImageWriter::Record(drive.Find("DIR/file").indexEntry, "file");
    ASSERT_EQ(contents.size(), size);
    EXPECT_EQ(Text(contents).substr(0, record.size()), record);
    // Everything after the first block is zero, filled in from the size rather than read from the
    // drive.
    EXPECT_EQ(Text(contents).substr(kBlock), std::string(size - kBlock, '\0'));
}

TEST_F(ArcadeFileSystemTest, DamageFoundWhenAFileIsRead)
{
    DriveImageWriter writer;
    uint32_t far = writer.AddFile("far", std::string(600, 'f'));
    uint32_t beyond = writer.AddFile("beyond", "b");
    uint32_t huge = writer.AddFile("huge", "h");
    std::string image = writer.Build();
    // far's 600 bytes need two blocks, but the second word of its first extent is patched to a run
    // far past the end.
    PatchU32(image, HeaderField(writer, far, kHeaderExtentsOffset + 4), 0x7FFFFFFF);
    // beyond's first extent starts past the end of the image.
    PatchU32(image, HeaderField(writer, beyond, kHeaderExtentsOffset), 0x7FFFFFFF);
    // huge claims a size just under 4 GiB while keeping its one data block.
    PatchU32(image, HeaderField(writer, huge, kHeaderSizeOffset), 0xFFFFFF00);
    ArcadeFileSystem drive = Mount(image);

    // A file's blocks past the end of the image: the image's own exception,
    // and no file is made.
    EXPECT_THROW((void)drive.ExtractFile("beyond", temp_ / "beyond"), std::ios_base::failure);
    EXPECT_FALSE(fs::exists(temp_ / "beyond"));
    EXPECT_FALSE(fs::exists(temp_ / "beyond.tmp"));
    // An extent that runs past the end after the file's size: reading and
    // extracting stop at the size.
    EXPECT_EQ(Text(drive.ReadFile(drive.ReadHeader({writer.HeaderBlock(far)}))),
              std::string(600, 'f'));
    // Only the two blocks of the size are read, so the oversized run does not matter.
    EXPECT_EQ(Extract(drive, "far"), std::string(600, 'f') + std::string(2 * kBlock - 600, '\0'));
    // ReadExtent reads the whole claimed run, so it reaches past the end and throws.
    EXPECT_THROW(drive.ReadExtent(0, 0x7FFFFFFF), std::ios_base::failure);
    // ReadBytes bounds are exact: the last 10 bytes read, 11 throw.
    EXPECT_THROW(drive.ReadBytes(image.size() - 10, 11), std::ios_base::failure);
    EXPECT_EQ(drive.ReadBytes(image.size() - 10, 10).size(), 10u);

    // A size of 4 GiB is more than ReadFile takes in memory; extraction writes
    // the one block there is, short.
    try {
        drive.ReadFile(drive.ReadHeader({writer.HeaderBlock(huge)}));
        ADD_FAILURE() << "read a 4 GiB file into memory";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("more than the 67108864 bytes"), std::string::npos)
            << error.what();
    }
    // Extraction streams the one block there is and reports it short instead of failing.
    EXPECT_EQ(Extract(drive, "huge"), "h" + std::string(kBlock - 1, '\0'));
    EXPECT_TRUE(extracted_.IsShort());
}

// A failed write is the system's error naming the file; nothing is left
// beside the target.
TEST_F(ArcadeFileSystemTest, UnwritableTargetNamesIt)
{
    DriveImageWriter writer;
    writer.AddFile("a", "a");
    ArcadeFileSystem drive = Mount(writer.Build());
    fs::create_directory(temp_ / "folder-in-the-way");
    const struct
    {
        fs::path target;
        std::errc error;
    } cases[] = {
        {temp_ / "no-such-folder" / "a", std::errc::no_such_file_or_directory},
        {temp_ / "folder-in-the-way", std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            (void)drive.ExtractFile("a", c.target);
            ADD_FAILURE() << "extracted";
        } catch (const std::system_error& error) {
            // The error code is the system's, and the message must contain the target path.
            EXPECT_EQ(error.code(), std::make_error_code(c.error));
            EXPECT_NE(std::string(error.what()).find(c.target.string()), std::string::npos)
                << error.what();
        }
    }
    // The failure leaves no .tmp file beside the target.
    EXPECT_FALSE(fs::exists(temp_ / "folder-in-the-way.tmp"));
}

} // namespace
} // namespace cvn
