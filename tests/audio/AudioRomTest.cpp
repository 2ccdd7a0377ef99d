// The sound processor's floats, the ROM files joined into the image, and the
// descriptors and tables read back from the fixture kit.
#include "audio/AudioRom.h"
#include "audio/TiFloat.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/AudioRomFiles.h"
#include "fixtures/SampleAudioSet.h"
#include "fixtures/TiFloatEncoder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace cvn {
namespace {

using fixtures::AudioRomImage;

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// Each pair holds a processor word and the bits its decoded float must have. The first three show
// that a top byte of 0x80 decodes to positive zero whatever the low bytes hold.
TEST(TiFloat, ConvertsBitForBit)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x80000000, Bits(0.0f)},
        {0x80123456, Bits(0.0f)},
        {0x80FFFFFF, Bits(0.0f)},
        {0x00000000, Bits(1.0f)},
        {0x00800000, Bits(-2.0f)},
        {0x01000000, Bits(2.0f)},
        {0xFF000000, Bits(0.5f)},
        {0x00C00000, Bits(-1.5f)},
        {0x00400000, Bits(1.5f)},
        {0xFF800000, Bits(-1.0f)},
        {0x7F000000, 0x7F000000},
        {0x7F800000, 0xFF800000},
        {0x82000000, 0x00800000},
        {0x81800000, 0x80800000},
        // Exponent -127 gives denormals, rounded up when the fraction's low two bits are set.
        {0x81000002, 0x00400001},
        {0x81000003, 0x00400002},
        {0x81000001, 0x00400000},
        {0x81800001, 0x80800000},
        {0x817FFFFF, 0x00800000},
    };
    for (auto [word, bits] : cases) {
        // The word is streamed in hex so a failing case names its own input.
        EXPECT_EQ(Bits(TiFloatToFloat(word)), bits) << std::hex << word;
    }
    // Checks the 0x7F800000 case again, this time against the library's negative infinity rather
    // than raw bits.
    EXPECT_EQ(TiFloatToFloat(0x7F800000), -std::numeric_limits<float>::infinity());
}

TEST(TiFloat, TheKitsEncoderIsItsExactInverse)
{
    // The fixed seed 7 makes the 200000 random words the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t word = random();
        const float value = TiFloatToFloat(word);
        const uint32_t encoded = fixtures::EncodeTiFloat(value);
        // Each decoded value must survive a trip through the kit's encoder and back with its bits
        // unchanged. Bits are compared, so a zero that came back as -0.0 would fail.
        ASSERT_EQ(Bits(TiFloatToFloat(encoded)), Bits(value)) << std::hex << word;
    }
    // Hand-picked values near the float range's ends, negative infinity (which the decoder gives
    // for 0x7F800000) and two ordinary fractions.
    for (float value : {1.0f, -1.0f, 0.0f, 3.0e38f, -3.0e38f, 1.0e-38f, -1.0e-38f,
                        -std::numeric_limits<float>::infinity(), 0.707f, -0.45f}) {
        EXPECT_EQ(Bits(TiFloatToFloat(fixtures::EncodeTiFloat(value))), Bits(value)) << value;
    }
    for (float value :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -0.0f,
          std::numeric_limits<float>::denorm_min()}) {
        // For these four values the encoder throws std::invalid_argument instead of returning a
        // word.
        EXPECT_THROW((void)fixtures::EncodeTiFloat(value), std::invalid_argument) << value;
    }
}

class AudioRomFiles : public testing::Test
{
protected:
    // Writes the image into the sandbox as the given files, full-size by default, and reads them
    // back through AudioRom. Construction alone reads the files, so a missing one throws there;
    // the two later calls parse the descriptors and tables.
    AudioRom Load(const AudioRomImage& image,
                  const fixtures::AudioRomFileSet& files = fixtures::FullAudioRomFiles())
    {
        fixtures::WriteAudioRoms(sandbox.Root(), image, files);
        AudioRom rom(sandbox.Folder());
        rom.LoadSampleDescriptors();
        rom.LoadTables();
        return rom;
    }

    // Captures log lines so tests can look for the [W] warnings the loader writes about file
    // sizes.
    test::LogCapture log;
    fixtures::AssetSandbox sandbox;
};

TEST_F(AudioRomFiles, TheSampleSetReadsBack)
{
    const AudioRomImage image = fixtures::SampleAudioImage();
    const AudioRom rom = Load(image);
    // A full-size file set must load without any warning.
    EXPECT_FALSE(log.Contains("[W]")) << log.Text();
    EXPECT_EQ(rom.Image(), image.Image());
    EXPECT_EQ(rom.ReadWord(0xD00000), image.Read(0xD00000));
    EXPECT_EQ(rom.ReadWord(0xE00000), image.Read(0xE00000));
    // Rules out both sides being zero, which would let the equality above pass trivially.
    EXPECT_NE(rom.ReadWord(0xE00000), 0u);
    // Addresses outside 0xD00000..0xEFFFFF read as zero instead of failing.
    EXPECT_EQ(rom.ReadWord(0xF00000), 0u);
    EXPECT_EQ(rom.ReadWord(0xCFFFFF), 0u);

    const SampleDescriptor& sine = rom.Descriptor(fixtures::kKitSine16);
    EXPECT_EQ(sine.format, SampleFormat16Bit);
    EXPECT_EQ(sine.pitchScale, 1.0f);
    EXPECT_EQ(sine.start, fixtures::kKitSine16Start);
    EXPECT_EQ(sine.end, 500);
    EXPECT_EQ(sine.loopStart, 0);
    EXPECT_EQ(sine.loopEnd, 500);
    EXPECT_EQ(sine.baseNote, 60);
    EXPECT_EQ(sine.radius, 1.0f);
    EXPECT_EQ(sine.attackRate, -1.0f);
    EXPECT_EQ(sine.releaseRate, -1.0f);
    const SampleDescriptor& chime = rom.Descriptor(fixtures::kKitChime16);
    EXPECT_EQ(chime.start, fixtures::kKitChime16Start);
    EXPECT_EQ(chime.attackRate, 0.5f);
    EXPECT_EQ(chime.decayRate, 0.1f);
    EXPECT_EQ(chime.sustainLevel, 0.6f);
    EXPECT_EQ(chime.releaseRate, 0.2f);
    EXPECT_EQ(rom.Descriptor(fixtures::kKitNoise8).format, SampleFormat8Bit);
    EXPECT_EQ(rom.Descriptor(fixtures::kKitNoise8).releaseRate, -2.0f);
    // The kit leaves sample 200 unset, so its descriptor reads as silence.
    EXPECT_EQ(rom.Descriptor(200).format, SampleFormatSilence);
    // Outside 0..255: the silent descriptor.
    for (int sample : {-1, 256, 1000}) {
        const SampleDescriptor& silent = rom.Descriptor(sample);
        EXPECT_EQ(silent.format, SampleFormatSilence);
        EXPECT_EQ(silent.pitchScale, 1.0f);
        EXPECT_EQ(silent.releaseRate, 1.0f);
        EXPECT_EQ(silent.end, 0);
    }

    // Twelve entries per octave with 1.0 at index 36: index 48 is an octave up (2.0), and index 0
    // is three octaves down (2^-3 = 0.125).
    EXPECT_EQ(rom.Semitones()[36], 1.0f);
    EXPECT_EQ(rom.Semitones()[48], 2.0f);
    EXPECT_EQ(rom.Semitones()[0], 0.125f);
    // The fine-tune table's first entry is the same ROM word as semitone entry 72, so the two
    // tables overlap by that word.
    EXPECT_EQ(rom.FineTunes()[0], rom.Semitones()[72]) << "one shared word";
    EXPECT_EQ(rom.FineTunes()[100], 1.0f);
    EXPECT_EQ(rom.Levels()[0], 0.0f);
    EXPECT_EQ(rom.Levels()[255], 1.0f);
    EXPECT_EQ(rom.VolumeScales()[127], 1.0f);
    EXPECT_EQ(rom.Pans()[0], 0.0f);
    EXPECT_EQ(rom.Pans()[128], 1.0f);
}

// Each file holds one 16-bit half of every word in its pair's range. A full file of 2097152 bytes
// is 0x100000 halves, so the first pair spans 0xD00000..0xDFFFFF and the second pair starts at
// 0xE00000 however short the first pair's files are.
TEST_F(AudioRomFiles, AShortFileEndsItsPairAndMovesNothingOfTheOther)
{
    AudioRomImage image;
    image.Word(0xD007FF, 0xAABBCCDD);
    image.Word(0xD00800, 0x11223344);
    image.Word(0xE00000, 0x9ABCDEF0);
    image.Word(0xEFFFFF, 0x55667788);
    fixtures::AudioRomFileSet files = fixtures::FullAudioRomFiles();
    // 0x800 whole values and one byte of the next.
    files[0].bytes = 0x1001;
    const AudioRom rom = Load(image, files);
    EXPECT_EQ(rom.ReadWord(0xD007FF), 0xAABBCCDDu);
    EXPECT_EQ(rom.ReadWord(0xD00800), 0u) << "an incomplete value is not appended";
    EXPECT_EQ(rom.ReadWord(0xE00000), 0x9ABCDEF0u) << "the second pair starts at 0xE00000";
    EXPECT_EQ(rom.ReadWord(0xEFFFFF), 0x55667788u);
    EXPECT_TRUE(log.Contains("[W] Audio ROM file audio.u62 has 4097 bytes, expected 2097152"))
        << log.Text();
}

TEST_F(AudioRomFiles, ThePairGivesWhatItsShorterFileHolds)
{
    AudioRomImage image;
    image.Word(0xE00001, 0x12345678);
    image.Word(0xE00002, 0x9ABCDEF0);
    fixtures::AudioRomFileSet files = fixtures::FullAudioRomFiles();
    files[3].bytes = 6; // audio.u49: three high halves
    files[2].bytes = 4; // audio.u53: two low halves
    const AudioRom rom = Load(image, files);
    EXPECT_EQ(rom.ReadWord(0xE00001), 0x12345678u);
    EXPECT_EQ(rom.ReadWord(0xE00002), 0u);
}

// Sixteen extra bytes in each first-pair file must neither grow the image nor spill into the
// second pair's range. The warning reports the real size, 2097152 + 16.
TEST_F(AudioRomFiles, ALongFileReadsOnlyItsHalfOfTheImage)
{
    AudioRomImage image;
    image.Word(0xDFFFFF, 0x01020304);
    image.Word(0xE00000, 0x05060708);
    fixtures::AudioRomFileSet files = fixtures::FullAudioRomFiles();
    files[0].bytes = kAudioRomFileBytes + 16;
    files[1].bytes = kAudioRomFileBytes + 16;
    const AudioRom rom = Load(image, files);
    EXPECT_EQ(rom.Image().size(), kAudioImageWords);
    EXPECT_EQ(rom.ReadWord(0xDFFFFF), 0x01020304u);
    EXPECT_EQ(rom.ReadWord(0xE00000), 0x05060708u);
    EXPECT_TRUE(log.Contains("[W] Audio ROM file audio.u61 has 2097168 bytes")) << log.Text();
}

TEST_F(AudioRomFiles, AMissingFileIsNamed)
{
    // Each of the kAudioRomFileCount files is left out in turn.
    for (std::size_t missing = 0; missing < fixtures::kAudioRomFileCount; ++missing) {
        fixtures::AudioRomFileSet files = fixtures::FullAudioRomFiles();
        const std::string name = files[missing].name;
        files[missing].bytes = std::nullopt;
        // Clears the previous pass's files so the one left out this time is really absent.
        std::filesystem::remove_all(sandbox.Root());
        fixtures::WriteAudioRoms(sandbox.Root(), AudioRomImage(), files);
        try {
            // The constructor alone must throw, and the message must name the missing file.
            AudioRom rom(sandbox.Folder());
            ADD_FAILURE() << name << " is missing";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Missing Audio ROM file: " + name);
        }
    }
}

// The kit refuses writes outside 0xD00000..0xEFFFFF and second writes, such as to the table word
// DefaultTables has set or to a sample written twice. Patch replaces a word, and the new value
// reads back.
TEST(AudioRomImageKit, RefusesWordsOutsideTheImageAndWordsWrittenTwice)
{
    AudioRomImage image;
    image.DefaultTables();
    EXPECT_THROW(image.Word(0xEFC963 + 72, 0), std::logic_error) << "the shared table word";
    EXPECT_THROW(image.Word(0xCFFFFF, 0), std::logic_error);
    EXPECT_THROW(image.Word(0xF00000, 0), std::logic_error);
    image.Sample(0, {});
    EXPECT_THROW(image.Sample(0, {}), std::logic_error);
    image.Patch(fixtures::kKitDescriptors, 7);
    EXPECT_EQ(image.Read(fixtures::kKitDescriptors), 7u);
    const int16_t samples[] = {1, -2, 3};
    // Two 16-bit samples go in each word, the first in the high half, so 1 and -2 give 0x0001FFFE.
    // The odd third sample leaves a zero low half, and the return value counts the words written.
    EXPECT_EQ(image.Samples16(0xD00000, samples), 2u);
    EXPECT_EQ(image.Read(0xD00000), 0x0001FFFEu);
    EXPECT_EQ(image.Read(0xD00001), 0x00030000u);
    const int8_t bytes[] = {1, -2, 3, -4, 5};
    // Four signed bytes go in each word, the first in the top byte. Five bytes take two words, and
    // the rest of the second word is zero.
    EXPECT_EQ(image.Samples8(0xD00010, bytes), 2u);
    EXPECT_EQ(image.Read(0xD00010), 0x01FE03FCu);
    EXPECT_EQ(image.Read(0xD00011), 0x05000000u);
}

} // namespace
} // namespace cvn
