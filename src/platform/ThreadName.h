#pragma once
// Names the calling thread for debuggers, top and /proc.

#include <string>

namespace cvn {

// The system keeps at most 15 bytes of the name; longer names are cut.
void SetCurrentThreadName(const std::string& name);

} // namespace cvn
