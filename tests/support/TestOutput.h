#pragma once
// Where a test leaves files for people to look at after the run (pictures of
// a frame, for one): <build>/test-output/<Suite.Test>/, kept between runs.

#include <filesystem>

namespace cvn::test {

// The running test's output folder, created when missing.
std::filesystem::path TestOutputFolder();

} // namespace cvn::test
