/*
 * Zero-fills a half-open range of 16-bit values with std::fill and returns last; an empty range
 * writes nothing.
 */
#include "scene/ZeroFillRange.h"

#include <algorithm>

namespace cvn {

std::uint16_t* ZeroFillRange(std::uint16_t* first, std::uint16_t* last)
{
    std::fill(first, last, std::uint16_t{0});
    return last;
}

} // namespace cvn
