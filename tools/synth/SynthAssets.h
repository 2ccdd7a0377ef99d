#pragma once
// The synthetic front-end and car folders: STATIC, ATTRACT, HISCORE, SELECT,
// HUD, REFLECT, LANG/LANG7, the movie folders, every car in every colour and
// the drones, each holding the objects and textures the game looks up there
// (SynthNames.h) drawn as labelled pictures, boxes and glyph sheets.

#include <cstdint>
#include <filesystem>

namespace cvn::synth {

// The installer's front-end folders (InstalledFrontEndFolders).
void WriteFrontEndFolders(const std::filesystem::path& data, std::uint32_t seed);
// CARS/CARn/COLm for 12 cars in 8 colours and CARS/DRONES/DRONE1..8.
void WriteCarFolders(const std::filesystem::path& data, std::uint32_t seed);

} // namespace cvn::synth
