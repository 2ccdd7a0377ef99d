#pragma once
// The program's name and version as it shows them (window title, log, files).

namespace cvn {

inline constexpr const char* kProgramName = "corvane";
inline constexpr const char* kProgramVersion = "0.4.0-5e2a9d1";
inline constexpr const char* kProgramTitle = "Corvane 0.4.0-5e2a9d1";

} // namespace cvn
