#pragma once
// Numbers on dials and counters: a digit blit shows one cell of one of the ten
// digit sheets DIGIT0..DIGIT9. Its user word names the sheet (bits 4-7) and
// has bit 8 set once a value was shown; its cache word keeps the sheet in use
// (bits 0-3) and the low four bits of the value shown (bits 4-7), so showing
// the same value again changes nothing. Main thread only.
//
// Unlike the arcade: a sheet number 10-15 in the user word shows nothing (false).

#include "assets/ObjectHandle.h"
#include "scene/Blits.h"

#include <cstdint>
#include <string>

namespace cvn {

inline constexpr int kDigitSheetCount = 10;

struct DigitSheet
{
    std::string texture;
    std::int32_t index;
    std::int32_t cell_mode;
    std::int32_t cell_width;
    std::int32_t cell_height;
    // Invalid (all bits set) until resolved.
    ObjectHandle handle;
};

// Sheet n; std::out_of_range outside 0..9.
[[nodiscard]] DigitSheet& GetDigitSheet(int n);
// Shows the value on a blit of this sheet; false when the blit names another sheet.
bool ShowDigit(DigitSheet& sheet, Blit& blit, int value);
// The blit's own sheet shows the value; false for a sheet number 10-15.
bool SetBlitDigit(Blit& blit, int value);
// Looks each sheet texture up again (after a bank change).
void ResolveDigitSheets();

// The cached handles forgotten (for tests and the game reset).
void ResetDigitSheets();

} // namespace cvn
