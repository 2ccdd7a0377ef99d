/*
 * Argument check shared by drive image reads: the caller's buffer must hold the requested length.
 */
#include "setup/DriveImage.h"

#include <stdexcept>

namespace cvn {

void DriveImage::CheckTarget(std::span<uint8_t> target, uint64_t length)
{
    if (target.size() < length) {
        throw std::invalid_argument("Drive image read target is shorter than the read");
    }
}

} // namespace cvn
