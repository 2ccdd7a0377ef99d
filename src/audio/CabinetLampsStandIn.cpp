#include "audio/CabinetLampsStandIn.h"

#include <atomic>

namespace cvn {
namespace {

// STAND-IN: the lamp word until the input layer keeps it.
std::atomic<uint32_t> gStandInLampBits{0};

} // namespace

uint32_t SetLamps(int32_t bits)
{
    const auto mask = static_cast<uint32_t>(bits);
    if (bits >= 0) {
        return gStandInLampBits.fetch_or(mask) | mask;
    }
    return gStandInLampBits.fetch_and(mask) & mask;
}

} // namespace cvn
