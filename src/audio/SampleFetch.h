#pragma once
// Reads a channel's source samples from the audio ROM: 16-bit samples two to
// a word (high half first), 8-bit samples four to a word (top byte first,
// scaled by 256). A looping channel wraps to its loop start at its loop end;
// any other channel ends at its end.

#include "audio/AudioRom.h"
#include "audio/SoundChannel.h"

#include <cstdint>
#include <span>

namespace cvn {

// The float as a sample index: whole part toward minus infinity, held well
// inside int64 (the value must be finite).
[[nodiscard]] int64_t SampleIndex(float position);

// Fills out with the samples from index first on. Returns false when the
// channel must stop: its sample ended (the rest of out is 0) or its format is
// unsupported (logged; out is 0).
[[nodiscard]] bool FetchSamples(const AudioRom& rom, const SoundChannel& channel, int64_t first,
                                std::span<float> out);

} // namespace cvn
