#pragma once
// The synthetic audio ROMs: every one of the 256 sample-table entries points
// at a sound of its own kind (a looped tone, buzz or noise, or a one-shot
// chirp standing for a voice) at a pitch of its own, so each command the game
// sends (engine, skids, effects, voices) is heard; every music part the music
// commands start holds a short phrase.

#include "fixtures/AudioRomImage.h"

#include <cstdint>
#include <filesystem>

namespace cvn::synth {

[[nodiscard]] fixtures::AudioRomImage SyntheticAudioImage(std::uint32_t seed);
// audio.u62, audio.u61, audio.u53 and audio.u49 into the folder.
void WriteAudioRoms(const std::filesystem::path& folder, std::uint32_t seed);

} // namespace cvn::synth
