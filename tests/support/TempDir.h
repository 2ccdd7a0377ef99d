#pragma once
// Test helpers: a temporary folder removed at the end of the test, a scoped
// environment variable, and whole-file reads and writes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cvn::test {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) a variable and restores the old value on exit.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Leaves a socket's name at `path`, as a program listening there would.
void MakeSocketName(const std::filesystem::path& path);
// Every file under a folder by its "/" path, with its bytes.
std::map<std::string, std::string> ReadFolderFiles(const std::filesystem::path& root);
// Bytes read by the code under test, as a string to compare with what was written.
inline std::string Text(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace cvn::test
