/*
 * Shows values on digit blits as single cells of ten digit-sheet textures. The sheet table is
 * built at static initialisation with invalid handles. ResolveDigitSheets, or ShowDigit's own
 * lookup, fills in each handle, and ResetDigitSheets forgets them all. ShowDigit reads the blit's
 * cache word to skip work when the same sheet and low value already show, and rebinds the blit's
 * texture and handle when the sheet in use changes.
 */
#include "game/frontend/kit/DigitSheets.h"

#include "scene/ObjectLoaderRegistry.h"

#include <array>
#include <stdexcept>

namespace cvn {
namespace {

constexpr std::int32_t kValueCellMode = 1;
constexpr std::int64_t kSheetBits = 0xf;
constexpr std::int64_t kShownBit = 0x100;
// What a sheet switch keeps of the cache word besides the sheet.
constexpr std::int64_t kKeptCacheBits = 0xfff0;
constexpr std::int64_t kShownTestBits = 0xf00;
constexpr int kSheetShift = 4;
constexpr int kValueShift = 4;

std::array<DigitSheet, kDigitSheetCount> MakeSheets()
{
    // Each row is cell mode, cell width and cell height. Only sheet 0 uses mode 4, so its cells
    // are indexed by the whole low byte instead of the value mod 10.
    constexpr std::array<std::array<std::int32_t, 3>, kDigitSheetCount> kCells{{
        {4, 22, 17},
        {1, 12, 32},
        {1, 8, 16},
        {1, 12, 32},
        {1, 8, 16},
        {1, 12, 32},
        {1, 32, 38},
        {1, 32, 64},
        {1, 24, 32},
        {1, 32, 32},
    }};
    std::array<DigitSheet, kDigitSheetCount> sheets;
    for (int i = 0; i < kDigitSheetCount; ++i) {
        const auto& [mode, width, height] = kCells[static_cast<std::size_t>(i)];
        sheets[static_cast<std::size_t>(i)] =
            DigitSheet{"DIGIT" + std::to_string(i), i, mode, width, height, kNoObjectHandle};
    }
    return sheets;
}

std::array<DigitSheet, kDigitSheetCount> gDigitSheets = MakeSheets();

int SheetOf(const Blit& blit)
{
    return static_cast<int>((blit.user_word >> kSheetShift) & kSheetBits);
}

} // namespace

DigitSheet& GetDigitSheet(int n)
{
    if (n < 0 || n >= kDigitSheetCount) {
        throw std::out_of_range("No such digit sheet");
    }
    return gDigitSheets[static_cast<std::size_t>(n)];
}

bool ShowDigit(DigitSheet& sheet, Blit& blit, int value)
{
    if (SheetOf(blit) != sheet.index) {
        return false;
    }
    // Only value & 0xf is cached, so for example 19 is cached as 3.
    const std::int64_t low = static_cast<std::int64_t>(static_cast<unsigned>(value) & 0xfu);
    // The sheet bound to the blit is the cache word's low nibble.
    const bool usesSheet = (blit.cache_word & kSheetBits) == sheet.index;
    const bool valid = sheet.handle != kNoObjectHandle;
    if (usesSheet && valid) {
        if (low == ((blit.cache_word >> kValueShift) & 0xf) &&
            (blit.user_word & kShownTestBits) != 0) {
            return true;
        }
    } else {
        // A sheet switch replaces the low nibble and keeps bits 4 to 15, so the old value nibble
        // stays until it is overwritten below.
        blit.cache_word = (blit.cache_word & kKeptCacheBits) | sheet.index;
        blit.handle = sheet.handle;
        if (!valid) {
            const TextureEntry* entry = FindLoadedTexture(sheet.texture, kFindQuiet);
            if (entry == nullptr) {
                // When the texture isn't loaded, only the cache word and handle have changed and
                // bit 8 stays clear. The next call finds the handle still invalid and tries the
                // lookup again.
                return true;
            }
            sheet.handle = entry->handle;
            blit.handle = entry->handle;
        }
        blit.texture = sheet.texture;
        blit.texture_missing = 0;
    }
    blit.cache_word =
        (blit.cache_word & ~(std::int64_t{0xf} << kValueShift)) | (low << kValueShift);
    blit.user_word |= kShownBit;
    const std::int32_t lowByte = static_cast<std::int32_t>(static_cast<unsigned>(value) & 0xffu);
    // Example: value 0x123 has low byte 0x23 (35). A mode-1 sheet shows cell 5, while sheet 0
    // shows cell 35.
    const std::int32_t cell = sheet.cell_mode == kValueCellMode ? lowByte % 10 : lowByte;
    blit.SetFrame(cell, sheet.cell_width, sheet.cell_height);
    return true;
}

bool SetBlitDigit(Blit& blit, int value)
{
    const int sheet = SheetOf(blit);
    // Sheet numbers 10 to 15 fit in the user word's four bits but have no sheet, so they return
    // false instead of throwing.
    if (sheet >= kDigitSheetCount) {
        return false;
    }
    return ShowDigit(GetDigitSheet(sheet), blit, value);
}

void ResolveDigitSheets()
{
    for (DigitSheet& sheet : gDigitSheets) {
        const TextureEntry* entry = FindLoadedTexture(sheet.texture, kFindQuiet);
        // A texture that isn't loaded leaves the handle invalid, so ShowDigit will look it up
        // again later.
        sheet.handle = entry != nullptr ? entry->handle : kNoObjectHandle;
    }
}

void ResetDigitSheets()
{
    for (DigitSheet& sheet : gDigitSheets) {
        sheet.handle = kNoObjectHandle;
    }
}

} // namespace cvn
