#pragma once
// The length error a list raises when it is asked for a negative size; shared
// with the movie player, which sizes its level lists the same way.

namespace cvn {

// Raises std::length_error "vector too long".
[[noreturn]] void ThrowVectorTooLong();

} // namespace cvn
