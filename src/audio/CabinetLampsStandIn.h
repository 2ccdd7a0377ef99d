#pragma once
// STAND-IN for the cabinet lamp word of the input layer (SetLamps in
// input/CabinetInputs.h): keeps the word and lights no controller LED. The
// music calls reach it until the input layer provides the real one.

#include <cstdint>

namespace cvn {

// A non-negative argument sets its bits, a negative one keeps only the bits
// set in it; returns the word.
uint32_t SetLamps(int32_t bits);

} // namespace cvn
