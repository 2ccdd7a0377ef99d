// The CHD reader: the input is a whole CHD file; the header, the map and the
// first and last hunks are read. ChdFailure is the reader's one error.

#include "FuzzSupport.h"

#include "chd/ChdReader.h"

#include <algorithm>
#include <vector>

namespace {

// Hunks read from each end of the image: a map's damage shows in any hunk, and
// copies may point forward or back.
constexpr std::uint32_t kHunksPerEnd = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn;
    const auto path = fuzz::WriteFileIn(fuzz::Scratch(), "input.chd", {data, size});
    try {
        ChdReader reader(path.string());
        const ChdHeader& header = reader.Header();
        std::vector<std::uint8_t> hunk(header.hunkBytes);
        const std::uint32_t count = header.hunkCount;
        const std::uint32_t head = std::min(count, kHunksPerEnd);
        const std::uint32_t tail = std::max(head, count > kHunksPerEnd ? count - kHunksPerEnd : 0);
        for (std::uint32_t n = 0; n < head; ++n) {
            reader.ReadHunk(n, hunk);
        }
        for (std::uint32_t n = tail; n < count; ++n) {
            reader.ReadHunk(n, hunk);
        }
    } catch (const ChdFailure&) {
    }
    return 0;
}
