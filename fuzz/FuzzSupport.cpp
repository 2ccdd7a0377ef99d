/*
 * Implements the shared fuzz helpers: the scratch folder and the asset sandbox are each built
 * once, as function-local statics, on their first call; WriteFileIn puts an input's bytes at a
 * path under a root; and libFuzzer's start-up hook runs before any input. A target's own Prepare
 * replaces the weak empty one here.
 */
#include "FuzzSupport.h"

#include "fixtures/AssetFolderFixture.h"
#include "support/TempDir.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <stdexcept>

namespace cvn::fuzz {

const std::filesystem::path& Scratch()
{
    static const test::TempDir folder;
    return folder.path();
}

std::filesystem::path WriteFileIn(const std::filesystem::path& root,
                                  const std::filesystem::path& relative, Input bytes)
{
    const std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        // The harness itself failed: no input could be judged.
        throw std::logic_error("fuzz: cannot write " + path.string());
    }
    return path;
}

const std::filesystem::path& AssetRoot()
{
    static const fixtures::AssetSandbox sandbox;
    return sandbox.Root();
}

void QuietLogs()
{
    spdlog::set_level(spdlog::level::off);
}

// The targets that set something up define their own.
[[gnu::weak]] void Prepare() {}

} // namespace cvn::fuzz

// Logs are turned off before Prepare runs, so whatever Prepare loads also logs nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cvn::fuzz::QuietLogs();
    cvn::fuzz::Prepare();
    return 0;
}
