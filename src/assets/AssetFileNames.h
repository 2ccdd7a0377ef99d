#pragma once
// The two files of every asset folder, spelled exactly as the arcade names them.

namespace cvn {

inline constexpr const char* kObjectsFileName = "objects.rom";
inline constexpr const char* kTexturesFileName = "textures.rom";

} // namespace cvn
