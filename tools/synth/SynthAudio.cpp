/*
 * Renders four waveforms into fixed ROM addresses, points all 256 sample-table entries at them at
 * spread pitches, and gives every music part address a short phrase. Only the noise and the music
 * notes depend on the seed; the other waves come from constants alone. SyntheticAudioImage sets
 * the order: default tables, sample data, the entry specs naming those same addresses, then the
 * music; WriteAudioRoms hands the finished image to the fixture writer.
 */
#include "synth/SynthAudio.h"

#include "audio/AudioRomLayout.h"
#include "audio/MusicCommands.h"
#include "audio/SoundOpcodes.h"
#include "fixtures/AudioRomFiles.h"
#include "fixtures/SoundProgram.h"

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace cvn::synth {
namespace {

constexpr double kOutputRate = 22050.0;
constexpr int kSampleEntries = 256;
constexpr std::int32_t kBaseNote = 60;
// Whole periods of every looped wave (105, 210 and 420 Hz).
constexpr std::int32_t kLoopLength = 1050;
constexpr std::int32_t kNoiseLength = 4096;
constexpr std::int32_t kChirpLength = 8820; // 0.4 s
constexpr double kAmplitude = 12000.0;

constexpr std::uint32_t kToneStart = 0xD00000;
constexpr std::uint32_t kBuzzStart = 0xD01000;
constexpr std::uint32_t kNoiseStart = 0xD02000;
constexpr std::uint32_t kChirpStart = 0xE00000;

enum class Kind
{
    Tone,
    Buzz,
    Noise,
    Chirp,
};

double Phase(std::int32_t i, double hz)
{
    return 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kOutputRate;
}

std::vector<std::int16_t> Tone()
{
    std::vector<std::int16_t> samples(kLoopLength);
    for (std::int32_t i = 0; i < kLoopLength; ++i) {
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(Phase(i, 420.0))));
    }
    return samples;
}

// An engine-like buzz: a sawtooth with a touch of its octave below.
std::vector<std::int16_t> Buzz()
{
    std::vector<std::int16_t> samples(kLoopLength);
    constexpr std::int32_t kPeriod = 105; // 210 Hz
    for (std::int32_t i = 0; i < kLoopLength; ++i) {
        // A ramp rising from -1 by 2/105 per sample and resetting every 105 samples; 0.7 of it
        // plus 0.3 of the sine never exceeds 1 in size, so the sample fits int16.
        const double saw = 2.0 * static_cast<double>(i % kPeriod) / kPeriod - 1.0;
        const double low = std::sin(Phase(i, 105.0));
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(kAmplitude * (0.7 * saw + 0.3 * low)));
    }
    return samples;
}

std::vector<std::int8_t> Noise(std::uint32_t seed)
{
    std::vector<std::int8_t> samples(kNoiseLength);
    // The seed is scrambled into the starting state; each step then keeps bits 16..22 of the state
    // (0..127) and shifts them to -64..63.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::int8_t& sample : samples) {
        state = state * 214013u + 2531011u;
        sample = static_cast<std::int8_t>(static_cast<int>((state >> 16) & 0x7F) - 64);
    }
    return samples;
}

// A falling, fading sweep: a stand-in for a spoken word.
std::vector<std::int16_t> Chirp()
{
    std::vector<std::int16_t> samples(kChirpLength);
    double phase = 0.0;
    for (std::int32_t i = 0; i < kChirpLength; ++i) {
        const double t = static_cast<double>(i) / kChirpLength;
        const double hz = 900.0 - 600.0 * t;
        // Phase is summed per sample because hz keeps changing; computing it as hz times i would
        // jump as hz falls from 900 toward 300 Hz.
        phase += 2.0 * std::numbers::pi * hz / kOutputRate;
        // sin(πt) is 0 at both ends and 1 at sample 4410, fading the sweep in and out.
        const double envelope = std::sin(std::numbers::pi * t);
        // The fundamental plus 0.3 of its third harmonic peaks at no more than 1.3, hence the
        // division.
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(
            kAmplitude * envelope * (std::sin(phase) + 0.3 * std::sin(3.0 * phase)) / 1.3));
    }
    return samples;
}

// Looped kinds set loopEnd to their full length; Chirp leaves it unset and so plays once. Only
// Noise is 8-bit, matching Samples8, and only Tone sets a release rate.
fixtures::AudioSampleSpec SpecFor(Kind kind, std::int32_t baseNote)
{
    switch (kind) {
    case Kind::Tone:
        return {.start = kToneStart,
                .end = kLoopLength,
                .loopEnd = kLoopLength,
                .baseNote = baseNote,
                .releaseRate = 0.2f};
    case Kind::Buzz:
        return {
            .start = kBuzzStart, .end = kLoopLength, .loopEnd = kLoopLength, .baseNote = baseNote};
    case Kind::Noise:
        return {.format = SampleFormat8Bit,
                .start = kNoiseStart,
                .end = kNoiseLength,
                .loopEnd = kNoiseLength,
                .baseNote = baseNote};
    case Kind::Chirp:
        return {.start = kChirpStart, .end = kChirpLength, .baseNote = baseNote};
    }
    return {};
}

// Each start command's parts: a few notes of a scale on a tone, different per
// sequence.
void PlaceMusic(fixtures::AudioRomImage& image, std::uint32_t seed)
{
    constexpr std::uint32_t kScale[] = {60, 62, 64, 67, 69, 72};
    constexpr std::uint32_t kNoteLength = 4;
    constexpr int kNotes = 6;
    fixtures::SoundProgramPlacer placer(image);
    std::set<std::uint32_t> placed;
    for (const MusicCommand& command : kMusicCommands) {
        for (const MusicPart& part : command.parts) {
            // Commands can share a part address; the set gives each address one phrase, placed the
            // first time it appears.
            if (!placed.insert(part.address).second) {
                continue;
            }
            fixtures::SoundProgram phrase;
            // Channel mod 4 selects entry 0..3, so each part plays one of the four kinds at base
            // note 60.
            phrase.Op(sound_op::kSample, static_cast<std::int32_t>(part.channel % 4));
            // Seeding with seed plus address gives each part its own notes; a (state >> 16) % 6 of
            // 3, for example, plays 67.
            std::uint32_t state = seed + part.address;
            for (int n = 0; n < kNotes; ++n) {
                state = state * 1103515245u + 12345u;
                phrase.Note(kScale[(state >> 16) % std::size(kScale)], kNoteLength);
            }
            placer.Place(part.address, phrase.End());
        }
    }
}

} // namespace

fixtures::AudioRomImage SyntheticAudioImage(std::uint32_t seed)
{
    fixtures::AudioRomImage image;
    image.DefaultTables();
    image.Samples16(kToneStart, Tone());
    image.Samples16(kBuzzStart, Buzz());
    image.Samples8(kNoiseStart, Noise(seed));
    image.Samples16(kChirpStart, Chirp());
    constexpr Kind kKinds[] = {Kind::Tone, Kind::Buzz, Kind::Noise, Kind::Chirp};
    for (int entry = 0; entry < kSampleEntries; ++entry) {
        // Entries 0..3 are the four kinds at their own pitch (the music's
        // instruments); the rest spread over an octave either side.
        const Kind kind = kKinds[entry % 4];
        // Entry 4 gets 48 + 1 = 49, entry 100 wraps to 48 and entry 255 gets 48 + 63 % 25 = 61, so
        // entries above 3 span 48..72.
        const std::int32_t baseNote = entry < 4 ? kBaseNote : kBaseNote - 12 + (entry / 4) % 25;
        image.Sample(entry, SpecFor(kind, baseNote));
    }
    PlaceMusic(image, seed);
    return image;
}

void WriteAudioRoms(const std::filesystem::path& folder, std::uint32_t seed)
{
    fixtures::WriteAudioRoms(folder, SyntheticAudioImage(seed));
}

} // namespace cvn::synth
