#pragma once
// The record the front end's stand-in screens keep of their calls, in order,
// so tests see what the game flow asked of screens not built yet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

[[nodiscard]] std::vector<std::string>& FrontendStandInCalls();
// How often a stand-in recorded the call name.
[[nodiscard]] std::size_t CountFrontendStandInCalls(std::string_view name);

// The per-frame stand-ins only count their frames, so a long run grows nothing.
struct FrontendStandInFrames
{
    std::uint64_t track_select = 0;
    std::uint64_t car_select = 0;
};
[[nodiscard]] FrontendStandInFrames& GetFrontendStandInFrames();

// Both records emptied (for tests).
void ResetFrontendStandInCalls();

} // namespace cvn
