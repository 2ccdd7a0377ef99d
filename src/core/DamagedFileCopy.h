#pragma once
// A damaged user file (the configuration, the high scores) is moved aside
// before a fresh one takes its place. Each copy gets a name of its own, so a
// later damaged file never replaces an earlier copy: corvane.toml goes to
// corvane.bad.toml, then corvane.bad.1.toml, corvane.bad.2.toml and so on.

#include <filesystem>
#include <string>

namespace cvn {

// Copies kept per file; when every name is taken no copy is made.
inline constexpr int kMaxDamagedFileCopies = 100;

// The name of copy `number` (0: the plain ".bad" name) beside `file`.
[[nodiscard]] std::filesystem::path DamagedFileCopyPath(const std::filesystem::path& file,
                                                        int number);

// Moves `file` to the first free copy name and returns that path; returns an
// empty path and the reason in `fault` when no copy could be made (the file
// then stays where it is).
[[nodiscard]] std::filesystem::path MoveDamagedFileAside(const std::filesystem::path& file,
                                                         std::string& fault);

} // namespace cvn
