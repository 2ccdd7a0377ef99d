// Writes the fuzz targets' seed corpora, one folder per target, from the
// fixture writers and from a corvane-synth Data folder. Every seed is small:
// the fuzzer mutates short inputs far better than whole arcade files.
//
//   fuzz_write_seeds CORPUS SYNTH_DATA RAW_DRIVES
//
// RAW_DRIVES receives small raw drive images that the build turns into CHD
// seeds with chdman.

#include "FuzzInputs.h"

#include "audio/MusicCommands.h"
#include "audio/SoundOpcodes.h"
#include "core/Config.h"
#include "core/LittleEndian.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/CraftedChd.h"
#include "fixtures/DriveFixtures.h"
#include "fixtures/DriveImageWriter.h"
#include "fixtures/DroneWeightsWriter.h"
#include "fixtures/HighScoreFileWriter.h"
#include "fixtures/ObjectsRomWriter.h"
#include "fixtures/PngWriter.h"
#include "fixtures/SampleAudioSet.h"
#include "fixtures/SoundProgram.h"
#include "fixtures/TexturesRomWriter.h"
#include "fixtures/TrackBuilder.h"
#include "game/race/link/LinkMessageFormat.h"
#include "support/FakeDisplays.h"
#include "support/TempDir.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// Bytes of each path that a dpath.rom seed keeps (42 records).
constexpr std::size_t kDronePathPiece = 1008;
// Leader points past last_point in the seed that reaches wrap_points.
constexpr std::size_t kPointsPastLoop = 2;

// Writes each seed to root/target/name, so every fuzz target reads its own folder under the corpus
// root.
class Corpus
{
public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}

    void Add(const std::string& target, const std::string& name, const std::string& bytes) const
    {
        test::WriteFile(root_ / target / name, bytes);
    }

private:
    // The corpus root, given as the program's first argument.
    fs::path root_;
};

// A drive image with one-block extents holding four files: a short root file, a 700-byte file in
// D, an empty file two folders deep, and 64 bytes under DRONETEST. The flag chooses the
// home-in-block-one variant.
std::string TinyDrive(bool homeInBlockOne)
{
    fixtures::DriveImageWriter writer({.homeInBlockOne = homeInBlockOne, .extentBlocks = 1});
    writer.AddFile("a", "first file");
    writer.AddFile("D/b", std::string(700, 'b'));
    writer.AddFile("D/E/c", "");
    writer.AddFile("DRONETEST/temp0.rom", std::string(64, '\x3f'));
    return writer.Build();
}

// The variant without home in block one also goes to rawDrives unchanged, where the build turns it
// into a CHD seed. The same string is reused, so both seeds match byte for byte.
void DriveSeeds(const Corpus& corpus, const fs::path& rawDrives)
{
    const std::string tiny = TinyDrive(false);
    corpus.Add("drive_image", "tiny.img", tiny);
    corpus.Add("drive_image", "tiny-home1.img", TinyDrive(true));
    corpus.Add("drive_image", "small.img", fixtures::MakeSmallDrive().image);
    test::WriteFile(rawDrives / "tiny.img", tiny);
}

// One crafted CHD per layout, each Build() giving a whole file for the chd_reader target.
void ChdSeeds(const Corpus& corpus)
{
    using fixtures::CraftedChd;
    // Five hunks that alternate stored content and kCopy entries.
    CraftedChd copies;
    copies.Add(CraftedChd::kStored, 0, 'a');
    copies.Add(CraftedChd::kCopy, 0);
    copies.Add(CraftedChd::kStored, 0, 'c');
    copies.Add(CraftedChd::kCopy, 3);
    copies.Add(CraftedChd::kStored, 0, 'e');
    corpus.Add("chd_reader", "crafted-copies.chd", copies.Build());

    // There are two stored hunks, but the logical size is kHunkBytes + 100, so only the first 100
    // bytes of the second hunk fall inside the image.
    CraftedChd partial;
    partial.Add(CraftedChd::kStored, 0, 'x');
    partial.Add(CraftedChd::kStored, 0, 'y');
    partial.SetLogicalBytes(CraftedChd::kHunkBytes + 100);
    corpus.Add("chd_reader", "crafted-partial.chd", partial.Build());

    // A stored hunk followed by a kParent entry, plus DeclareUndescribed(2), all in one small
    // file.
    CraftedChd parent;
    parent.Add(CraftedChd::kStored, 0, 'p');
    parent.Add(CraftedChd::kParent, 0);
    parent.DeclareUndescribed(2);
    corpus.Add("chd_reader", "crafted-parent.chd", parent.Build());
}

fixtures::RomFolder SmallSampleFolder()
{
    fixtures::RomFolder folder = fixtures::SampleRomFolder();
    // Keep the seed small: two objects and the texture of each format once.
    folder.objects.resize(2);
    return folder;
}

// The small asset folders corvane-synth writes.
constexpr const char* kSynthAssetFolders[] = {"REFLECT", "LANG/LANG7", "MOVIES/MOVIE1", "HUD"};
// The combined limit, in bytes, for a synth objects-plus-textures pair. The objects seed is always
// written, whatever its size.
constexpr std::size_t kMaxAssetSeed = 8192;

// The objects_rom target takes an objects file alone. The textures_rom target takes objects and
// textures joined by JoinRomPair, since its input needs both.
void AssetSeeds(const Corpus& corpus, const fs::path& synth)
{
    const fixtures::RomFolder sample = SmallSampleFolder();
    const std::string objects = fixtures::WriteObjectsRom(sample);
    const std::string textures = fixtures::WriteTexturesRom(sample);
    corpus.Add("objects_rom", "sample.rom", objects);
    corpus.Add("textures_rom", "sample.pair", fuzz::JoinRomPair(objects, textures));
    for (const char* folder : kSynthAssetFolders) {
        const std::string synthObjects = test::ReadFile(synth / folder / "objects.rom");
        const std::string synthTextures = test::ReadFile(synth / folder / "textures.rom");
        std::string name = folder;
        // Slashes become dashes so every seed is one file in the target folder: "LANG/LANG7" gives
        // "synth-LANG-LANG7.rom".
        std::replace(name.begin(), name.end(), '/', '-');
        corpus.Add("objects_rom", "synth-" + name + ".rom", synthObjects);
        // For example, 5000 bytes of objects plus 4000 of textures is 9000, over 8192, so only the
        // objects seed is written for that folder.
        if (synthObjects.size() + synthTextures.size() <= kMaxAssetSeed) {
            corpus.Add("textures_rom", "synth-" + name + ".pair",
                       fuzz::JoinRomPair(synthObjects, synthTextures));
        }
    }
}

void TrackSeeds(const Corpus& corpus, const fs::path& synth)
{
    using fixtures::TrackBuilder;
    TrackBuilder square;
    square.FlatSquare(600.0);
    corpus.Add("road_data", "square.rom", square.RoadData());

    TrackBuilder oval;
    oval.Oval({.straight = 600,
               .radius = 200,
               .loop = {.section_length = 200,
                        .curved = true,
                        .wall_height = 6,
                        .path_offsets = {-15, 15},
                        .branch_every = 4}});
    // This is set before RoadData is called, so the written road data uses a leaf capacity of 3.
    oval.leaf_capacity = 3;
    corpus.Add("road_data", "oval.rom", oval.RoadData());
    // Each path is cut to 1008 bytes, which for 42 records is 24 bytes per record.
    corpus.Add("drone_paths", "oval.rom",
               fuzz::CompactDronePaths(oval.DronePaths(), kDronePathPiece));
    // The leader path's last two points come after its loop: a drone reset
    // there is taken back by wrap_points, the most the loader allows.
    fixtures::TrackPath& leader = oval.Paths()[0];
    // With 50 leader points, last_point = 50 - 2 - 1 = 47 and wrap_points = 48, leaving points 48
    // and 49 after the loop. The change is made after oval.rom was written, so that seed keeps the
    // builder's values.
    leader.last_point = static_cast<std::int16_t>(leader.points.size() - kPointsPastLoop - 1);
    leader.wrap_points = static_cast<std::int16_t>(leader.last_point + 1);
    corpus.Add("drone_paths", "oval-wrap.rom",
               fuzz::CompactDronePaths(oval.DronePaths(), kDronePathPiece));
    corpus.Add("drone_paths", "synth-track2.rom",
               fuzz::CompactDronePaths(test::ReadFile(synth / "TRACKS/TRACK2/dpath.rom"),
                                       kDronePathPiece));

    // SKY comes first, so the TEMP world that the world_file target places is not the first world
    // in the file. TEMP nests three deep (A, B, C) and mixes leaves with nodes that have two
    // children.
    TrackBuilder worlds;
    worlds.AddWorld({"SKY", {{.object = "CLOUD"}}});
    worlds.AddWorld(
        {"TEMP",
         {{.object = "A",
           .children = {{.object = "B", .children = {{.object = "C"}}}, {.object = "D"}}},
          {.object = "E"},
          {.object = "F", .children = {{.object = "G"}, {.object = "H"}}}}});
    corpus.Add("world_file", "tree.rom", worlds.Worlds());
    corpus.Add("world_file", "synth-track1.rom",
               test::ReadFile(synth / "TRACKS/TRACK1/worlds.rom"));
    corpus.Add("world_file", "synth-track2.rom",
               test::ReadFile(synth / "TRACKS/TRACK2/worlds.rom"));

    // Every row gets the same five values and its own row index as the sixth, so no two rows in a
    // block are equal.
    fixtures::DroneWeights weights{};
    for (std::size_t block = 0; block < weights.size(); ++block) {
        for (std::size_t row = 0; row < weights[block].size(); ++row) {
            weights[block][row] = {1.0f, 0.5f, 0.25f, 2.0f, 0.1f, static_cast<float>(row)};
        }
    }
    // zero.rom is built from value-initialised weights; short.rom passes 100 as the writer's
    // second argument.
    corpus.Add("drone_weights", "zero.rom", fixtures::DroneWeightsFile({}));
    corpus.Add("drone_weights", "weights.rom", fixtures::DroneWeightsFile(weights));
    corpus.Add("drone_weights", "short.rom", fixtures::DroneWeightsFile(weights, 100));
    corpus.Add("drone_weights", "synth.rom", test::ReadFile(synth / "DRONETEST/temp0.rom"));
}

// A three-byte seed prefix: first, second and mixer, in that order.
std::string AudioHeader(std::uint8_t first, std::uint8_t second, std::uint8_t mixer)
{
    return std::string{static_cast<char>(first), static_cast<char>(second),
                       static_cast<char>(mixer)};
}

void AudioSeeds(const Corpus& corpus)
{
    using fixtures::SoundProgram;
    namespace op = sound_op;
    const std::uint8_t commands[] = {3, 4, 27, 28, 40, 68};
    for (const std::uint8_t code : commands) {
        // Each code c gives {c, c + 1, c & 1}; for example, 27 gives {27, 28, 1}.
        corpus.Add("audio_rom", "command-" + std::to_string(code),
                   AudioHeader(code, static_cast<std::uint8_t>(code + 1), code & 1));
    }
    // Programs for the parts of a few sequences, patched over the window.
    const SoundProgram programs[] = {
        SoundProgram().Op(op::kSample, fixtures::kKitSine16).Note(40, 4).Note(45, 2).End(),
        SoundProgram()
            .Op(op::kSample, fixtures::kKitChime16)
            .Op(op::kLoopStart, 3)
            .Note(30, 1)
            .Op(op::kTransposeAdd, 2)
            .Op(op::kLoopEnd)
            .Op(op::kFadeOut, 4)
            .Rest(2)
            .End(),
        SoundProgram().Op(op::kSample, fixtures::kKitNoise8).Label("l").Note(50, 3).Jump("l"),
    };
    // starts[s] picks the music command and programs[s] its program, so the two arrays must stay
    // the same length and in matching order. The mixer byte is s << 4; for example, s = 2 gives
    // 0x20.
    const std::uint8_t starts[] = {3, 27, 40};
    for (std::size_t s = 0; s < std::size(starts); ++s) {
        const MusicCommand& command = kMusicCommands[starts[s]];
        std::string seed = AudioHeader(starts[s], starts[s], static_cast<std::uint8_t>(s << 4));
        for (const MusicPart& part : command.parts) {
            // The program is assembled at the part's own address, once for each part of the
            // command.
            const std::vector<std::uint32_t> words = programs[s].Assemble(part.address);
            for (std::size_t w = 0; w < words.size(); ++w) {
                // Each patch offset is relative to the sample window, truncated to 16 bits: word 2
                // of a part starting 10 words into the window lands at offset 12.
                fuzz::AppendAudioPatch(
                    seed,
                    static_cast<std::uint16_t>(part.address + w - fixtures::kSampleWindowStart),
                    words[w]);
            }
        }
        corpus.Add("audio_rom", "program-" + std::to_string(starts[s]), seed);
    }
}

void HighScoreSeeds(const Corpus& corpus)
{
    // The writer's untouched output, then a file with four rows covering a one-millisecond time, a
    // nine-letter name, braces in a name and the mirror and slot_car fields.
    corpus.Add("high_scores", "default.bin", fixtures::HighScoreFileWriter().Bytes());
    fixtures::HighScoreFileWriter rows;
    rows.Row(0, 0, {.time_ms = 61000, .name = "ALICE"});
    rows.Row(0, 1, {.time_ms = 60500, .name = "BOB"});
    rows.Row(3, 5, {.time_ms = 90000, .name = "NINECHARS", .mirror = 1, .slot_car = 0x23});
    rows.Row(6, 99, {.time_ms = 1, .name = "{}"});
    corpus.Add("high_scores", "rows.bin", rows.Bytes());
}

// The program's own writer: a fresh file, and one with device mappings.
void ConfigSeeds(const Corpus& corpus)
{
    // The fake display lives for the whole function, so both Config objects below are built with
    // one HD display in place.
    const test::FakeDisplays displays(test::OneHdDisplay());
    const test::TempDir temp;
    const fs::path file = temp / kConfigFileName;
    {
        // The scope ends the Config before the file is read, so fresh.toml holds what a new Config
        // leaves behind.
        const Config config(file);
    }
    corpus.Add("config", "fresh.toml", test::ReadFile(file));
    {
        // This Config starts from the fresh file just written. The mapping getters are called only
        // for their effect on the saved file, and their results are dropped.
        Config config(file);
        config.assets_path = "/data/arcade";
        config.default_name = "ACE";
        config.metric = true;
        static_cast<void>(config.GetJoystickMapping("wheel-1", "Wheel", false));
        static_cast<void>(config.GetJoystickMapping("stick-2", "Stick", true));
        static_cast<void>(config.GetGamepadMapping("pad-3", "Pad"));
    }
    corpus.Add("config", "mappings.toml", test::ReadFile(file));
    // Short files parse far faster than the whole documents above.
    corpus.Add("config", "short.toml",
               "[assets]\npath = \"/data\"\nsetup_complete = true\n"
               "[gameplay]\ncar_color = \"teal\"\nmetric = true\nshow_damage = false\n");
    // One joystick table with a button and an axis, given as an inline table with a two-element
    // deadzones array.
    corpus.Add(
        "config", "joystick.toml",
        "[input.joysticks.\"wheel-1\"]\nname = \"Wheel\"\n"
        "[input.joysticks.\"wheel-1\".buttons]\n0 = \"start\"\n"
        "[input.joysticks.\"wheel-1\".axes]\n0 = { action = \"wheel\", deadzones = [0.1, 0.9] }\n");
}

// Builds one link message in a zero-filled buffer of the given length. Setters write at byte
// offsets and return the message, so they chain.
class LinkMessage
{
public:
    LinkMessage(std::uint8_t id, std::size_t length, std::uint32_t senderNode,
                std::uint8_t type = kLinkMessageType)
        : bytes_(length, 0)
    {
        bytes_[kMsgType] = type;
        bytes_[kMsgId] = id;
        WriteU16(bytes_.data() + kMsgLength, static_cast<std::uint16_t>(length));
        // The length is stored in 16 bits, and the sender field holds the node shifted left by
        // kSenderShift rather than the bare node.
        WriteU32(bytes_.data() + kMsgSender, senderNode << kSenderShift);
    }
    LinkMessage& U16(std::size_t at, std::uint16_t value)
    {
        WriteU16(bytes_.data() + at, value);
        return *this;
    }
    LinkMessage& U32(std::size_t at, std::uint32_t value)
    {
        WriteU32(bytes_.data() + at, value);
        return *this;
    }
    std::string Bytes() const { return {bytes_.begin(), bytes_.end()}; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The message length is kEventBaseLength plus kEvItemSize per item, so four items add 4 *
// kEvItemSize. Item i holds its key at kEvItems + kEvItemSize * i and its signed value 4 bytes
// later, stored as unsigned bits.
std::string LinkEvent(std::uint32_t event, std::uint32_t node,
                      const std::vector<std::pair<std::uint32_t, std::int32_t>>& items)
{
    LinkMessage message(kEventId, kEventBaseLength + kEvItemSize * items.size(), node);
    message.U32(kEvMarker, static_cast<std::uint32_t>(kEventMarkerWord))
        .U16(kEvTag, kLinkTagWord)
        .U16(kEvNode, static_cast<std::uint16_t>(node))
        .U32(kEvNumber, event)
        .U32(kEvCount, static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        message.U32(kEvItems + kEvItemSize * i, items[i].first)
            .U32(kEvItems + kEvItemSize * i + 4, static_cast<std::uint32_t>(items[i].second));
    }
    return message.Bytes();
}

void LinkSeeds(const Corpus& corpus)
{
    // Every link_messages seed starts with these same four header bytes.
    const std::string header{2, 3, 0, 0};
    const std::string carState = LinkMessage(kCarStateId, kCarStateLength, 1)
                                     .U16(kCsTag, kLinkTagWord)
                                     .U16(kCsSlot, 1)
                                     .Bytes();
    const std::string ack = LinkMessage(kAckId, kAckLength, 1)
                                .U16(kAckAckedTag, kLinkTagWord)
                                .U16(kAckAckedNode, 2)
                                .U16(kAckAckingTag, kLinkTagWord)
                                .U16(kAckAckingNode, 1)
                                .U32(kAckKind, kAckKindWord)
                                .U32(kAckCount, kAckCountWord)
                                .U32(kAckAckedSender, 2u << kSenderShift)
                                .Bytes();
    const std::string hit =
        LinkMessage(kObjectHitId, kObjectHitLength, 3).U16(kHitTag, kLinkTagWord).Bytes();
    // The status packet uses kStatusPacketType with id 0 and sender 0, and its sender byte is then
    // set directly to 4, without the shift the constructor applies.
    LinkMessage status(0, kStatusLength, 0, kStatusPacketType);
    status.U32(kStSequence, 2);
    std::string statusBytes = status.Bytes();
    statusBytes[kStSender] = 4;

    std::string all = header;
    // Each append's node matches that message's sender: 1, 1, 3 and 4.
    fuzz::AppendLinkMessage(all, 1, carState);
    fuzz::AppendLinkMessage(all, 1, ack);
    fuzz::AppendLinkMessage(all, 3, hit);
    fuzz::AppendLinkMessage(all, 4, statusBytes);
    corpus.Add("link_messages", "kinds", all);

    // Each event is appended under the node it names, and the four events use item lists of
    // different lengths.
    std::string events = header;
    fuzz::AppendLinkMessage(events, 1, LinkEvent(256, 1, {{1, 1}, {2, 3}, {5, 7}, {5, 1}}));
    fuzz::AppendLinkMessage(events, 1, LinkEvent(260, 1, {{1, 1}, {2, 2}, {6, 4}}));
    fuzz::AppendLinkMessage(events, 5, LinkEvent(266, 5, {{1, 5}, {16, 2}, {8, 500}, {11, 1}}));
    fuzz::AppendLinkMessage(events, 6, LinkEvent(270, 6, {{1, 6}, {2, 1}, {11, 0}}));
    corpus.Add("link_messages", "events", events);
}

// One PNG per colour type. Widths are chosen so rows end mid-byte: five 2-bit pixels make 10 bits,
// and three 4-bit pixels make 12. Fields left out take the writer's defaults.
void PngSeeds(const Corpus& corpus)
{
    using namespace fixtures;
    corpus.Add("png_reader", "grey2.png",
               WritePng({.width = 5, .height = 1, .bitDepth = 2, .rows = {{0, 1, 2, 3, 0}}}));
    corpus.Add("png_reader", "rgba8.png",
               WritePng({.width = 2,
                         .height = 2,
                         .colourType = kPngRgba,
                         .rows = {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 0, 9, 9, 9, 9}}}));
    // The palette has three entries but transparency for only two, so the third keeps its default
    // alpha.
    corpus.Add("png_reader", "palette4.png",
               WritePng({.width = 3,
                         .height = 2,
                         .bitDepth = 4,
                         .colourType = kPngPalette,
                         .rows = {{0, 1, 2}, {2, 1, 0}},
                         .palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                         .transparency = {255, 0}}));
    corpus.Add("png_reader", "rgb16.png",
               WritePng({.width = 1,
                         .height = 2,
                         .bitDepth = 16,
                         .colourType = kPngRgb,
                         .rows = {{65535, 0, 1000}, {1, 2, 3}}}));
    corpus.Add(
        "png_reader", "greyalpha8.png",
        WritePng({.width = 2, .height = 1, .colourType = kPngGreyAlpha, .rows = {{7, 8, 9, 10}}}));
}

} // namespace
} // namespace cvn

int main(int argc, char** argv)
{
    // The three paths are required, in order: corpus root, synth Data folder and raw-drive output.
    if (argc != 4) {
        std::fputs("Usage: fuzz_write_seeds CORPUS SYNTH_DATA RAW_DRIVES\n", stderr);
        return 1;
    }
    cvn::fuzz::QuietLogs();
    // Any std::exception from a seed writer ends the run with code 1 after its message. Seeds
    // written before it stay on disk.
    try {
        const cvn::Corpus corpus(argv[1]);
        const std::filesystem::path synth = argv[2];
        // argv[3] is used only by DriveSeeds, as the folder for raw drive images.
        cvn::DriveSeeds(corpus, argv[3]);
        cvn::ChdSeeds(corpus);
        cvn::AssetSeeds(corpus, synth);
        cvn::TrackSeeds(corpus, synth);
        cvn::AudioSeeds(corpus);
        cvn::HighScoreSeeds(corpus);
        cvn::ConfigSeeds(corpus);
        cvn::LinkSeeds(corpus);
        cvn::PngSeeds(corpus);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_write_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
