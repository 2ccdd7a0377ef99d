/*
 * Writes the sample audio ROMs into Data under the user folder, then a corvane.toml that points
 * the assets path there, marks setup complete and asks for a windowed screen of the given size.
 */
#include "WindowedConfig.h"

#include "fixtures/SampleAudioSet.h"
#include "support/TempDir.h"

#include <string>

namespace cvn::test {

void WriteWindowedConfig(const std::filesystem::path& user, int width, int height)
{
    const std::filesystem::path assets = user / "Data";
    fixtures::WriteSampleAudioRoms(assets);
    WriteFile(user / "corvane.toml",
              "[assets]\npath = \"" + assets.string() +
                  "\"\nsetup_complete = true\n[display]\nmode = \"windowed\"\n"
                  "screen_width = " +
                  std::to_string(width) + "\nscreen_height = " + std::to_string(height) +
                  "\n[gameplay]\nmetric = false\nshow_damage = true\n");
}

} // namespace cvn::test
