#pragma once
// The configuration the process tests start corvane with.

#include <filesystem>

namespace cvn::test {

// Skips the setup and opens a window of that size, with an assets folder
// (Data under the user folder) that holds the audio ROMs of the fixture kit's
// sample set: the audio engine does not start without them.
void WriteWindowedConfig(const std::filesystem::path& user, int width, int height);

} // namespace cvn::test
