#pragma once
// Files the benchmarks make once and keep for later runs.

#include <filesystem>

namespace cvn::bench {

// $CVN_BENCH_DIR, or the temporary folder's corvane-bench.
std::filesystem::path BenchFolder();

// Compresses a raw drive image into a CHD file with chdman's default codecs.
void RunChdman(const std::filesystem::path& raw, const std::filesystem::path& chd);

} // namespace cvn::bench
