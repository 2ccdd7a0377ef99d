/*
 * Turns zero-based indices into the arcade's one-based folder names; for example, car 0 with
 * colour 2 gives "CARS/CAR1/COL3".
 */
#include "assets/AssetPaths.h"

#include <fmt/format.h>

namespace cvn {

std::string GetCarPath(std::uint32_t car, std::uint32_t colour)
{
    return fmt::format("CARS/CAR{:d}/COL{:d}", car + 1, colour + 1);
}

std::string GetDronePath(std::uint32_t drone)
{
    return fmt::format("CARS/DRONES/DRONE{:d}", drone + 1);
}

} // namespace cvn
