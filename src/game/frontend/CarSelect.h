#pragma once
// Car select (the parts other screens call).

#include <cstdint>

namespace cvn {

// Leaves track select for car select: resets the car-select agreement
// (keeping the reported groups) and shows the screen.
void EnterCarSelect();

// STAND-IN record of EnterCarSelect calls, for tests until car select comes.
[[nodiscard]] std::uint32_t EnterCarSelectCalls();
void ResetCarSelectStandIn();

} // namespace cvn
