#pragma once
// Names of the car and drone asset folders, relative to the assets path. The
// installer extracts into them and the loaders read from them; the spellings are
// the arcade's own (upper case, numbers counted from 1).

#include <cstdint>
#include <string>

namespace cvn {

// car 0..11, colour 0..7: "CARS/CAR{car + 1}/COL{colour + 1}".
std::string GetCarPath(std::uint32_t car, std::uint32_t colour);

// drone 0..7: "CARS/DRONES/DRONE{drone + 1}".
std::string GetDronePath(std::uint32_t drone);

} // namespace cvn
