#pragma once
// One sample of the audio ROM as the mixer plays it. The defaults are the
// silent descriptor that sample number -1 (and any number outside 0..255)
// plays.

#include <cstdint>

namespace cvn {

enum SampleFormat : int32_t
{
    SampleFormatSilence = 0,
    SampleFormat16Bit = 1,
    SampleFormat8Bit = 3,
};

struct SampleDescriptor
{
    int32_t format = SampleFormatSilence;
    // Factor on the playback rate.
    float pitchScale = 1.0f;
    // Sound-processor address of the first sample word.
    uint32_t start = 0;
    // End position in samples from the start.
    int32_t end = 0;
    // Distance scale of positional sounds.
    float radius = 1.0f;
    // The sample loops when loopStart < loopEnd.
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t unused9 = 0;
    // The note that plays at the pitch scale.
    int32_t baseNote = 0;
    int32_t unused12 = 0;
    // Envelope: attack step per block and initial level (negative: none), decay
    // step down to the sustain level, release step after a stop (-2: leave the
    // loop and play to the end, other negatives: stop at once).
    float attackRate = 1.0f;
    float decayRate = 1.0f;
    float sustainLevel = 1.0f;
    float releaseRate = 1.0f;
};

} // namespace cvn
