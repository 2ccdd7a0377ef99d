#pragma once
// Links that lead round in a loop at a file's name, as a mistaken command or
// a sync tool might leave them.

#include <filesystem>

namespace cvn::test {

struct LinkLoop
{
    const char* name;
    // Makes the loop at `file`; `other` names the second link where there is one.
    void (*make)(const std::filesystem::path& file, const std::filesystem::path& other);
};

inline constexpr LinkLoop kLinkLoops[] = {
    {"a link to itself",
     [](const std::filesystem::path& file, const std::filesystem::path&) {
         std::filesystem::create_symlink(file.filename(), file);
     }},
    {"two links to each other",
     [](const std::filesystem::path& file, const std::filesystem::path& other) {
         std::filesystem::create_symlink(file.filename(), other);
         std::filesystem::create_symlink(other.filename(), file);
     }},
};

} // namespace cvn::test
