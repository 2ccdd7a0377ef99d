// corvane.toml: the input is the file. The Config loads it (a file that does
// not parse, or holds a wrong value, is moved aside and a fresh one written;
// nothing is thrown), saves it over itself when it goes, and that saved file
// must load again.

#include "FuzzSupport.h"

#include "core/Config.h"
#include "core/DamagedFileCopy.h"
#include "support/FakeDisplays.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    // Made-up displays: the checks of the display settings never reach SDL.
    const test::FakeDisplays displays(test::OneHdDisplay());
    const auto path = fuzz::WriteFileIn(fuzz::Scratch(), kConfigFileName, {data, size});
    const auto bad = DamagedFileCopyPath(path, 0);
    {
        const Config config(path);
    }
    std::filesystem::remove(bad);
    {
        const Config again(path);
    }
    if (std::filesystem::exists(bad)) {
        std::fprintf(stderr, "the saved configuration did not load again\n");
        std::abort();
    }
    return 0;
}
