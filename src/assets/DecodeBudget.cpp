/*
 * Caps one loader's reads at four times its file's size. For example, with a 100-byte file and 350
 * bytes spent, a request for 60 bytes is refused.
 */
#include "assets/DecodeBudget.h"

#include <fmt/format.h>

namespace cvn {

void DecodeBudget::Spend(const AssetFile& file, std::uint64_t bytes, std::string_view what)
{
    const std::uint64_t budget = kReadsOfTheFile * file.GetSize();
    // Testing bytes > budget first keeps budget - bytes from wrapping below zero.
    if (bytes > budget || spent_ > budget - bytes) {
        file.Fail(fmt::format("{} would take the bytes read to decode this folder past {} times "
                              "the file's size; its records share their data too often",
                              what, kReadsOfTheFile));
    }
    spent_ += bytes;
}

} // namespace cvn
