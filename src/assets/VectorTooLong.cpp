/*
 * Out-of-line throw of the length error that level-list sizing shares.
 */
#include "assets/VectorTooLong.h"

#include <stdexcept>

namespace cvn {

void ThrowVectorTooLong()
{
    throw std::length_error("vector too long");
}

} // namespace cvn
