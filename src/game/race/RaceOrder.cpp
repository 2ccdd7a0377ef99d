#include "game/race/RaceOrder.h"

#include "game/race/DroneDriving.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cvn {
namespace {

constexpr std::uint16_t kPastTheEnd = 0x7FFF;

} // namespace

std::uint16_t gLeaderDistance[kLeaderDistanceEntries];
std::uint8_t gCatchUpEnabled = 1;

void InitRaceOrderPath()
{
    const std::int32_t count = LeaderPointCount();
    if (count == 0) {
        return;
    }
    gLeaderDistance[0] = 0;
    Vec3 previous = LeaderPointPosition(0);
    for (std::int32_t i = 1; i < count; ++i) {
        const Vec3 p = LeaderPointPosition(i);
        const float dx = p.x - previous.x;
        const float dy = p.y - previous.y;
        const auto total = static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy) +
                                                     static_cast<float>(gLeaderDistance[i - 1]));
        gLeaderDistance[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(total));
        previous = p;
    }
    gLeaderDistance[count] = kPastTheEnd;
    // STAND-IN for the rest of the race order set-up: the route entries'
    // leader points and the lap length come with race order and progress.
}

// STAND-IN for race order and catch-up: every car keeps the time scale and
// drone factors race set-up gave it.
void UpdateRaceOrder() {}

std::int32_t FindLeaderPoint(std::int32_t start, float distance)
{
    const std::int32_t count = LeaderPointCount();
    if (count == 0) {
        return 0;
    }
    const std::int32_t last = count - 1;
    if (start > count || distance > static_cast<float>(gLeaderDistance[last])) {
        return last;
    }
    for (std::int32_t i = std::max(start, 0); i < count; ++i) {
        if (static_cast<float>(gLeaderDistance[i]) >= distance) {
            return i;
        }
    }
    return last;
}

void ResetRaceOrder()
{
    std::fill(std::begin(gLeaderDistance), std::end(gLeaderDistance), std::uint16_t{0});
    gCatchUpEnabled = 1;
}

} // namespace cvn
