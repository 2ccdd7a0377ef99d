#pragma once
// Every user setting, kept in corvane.toml in the user folder.
// (Start-up frame only: loading and saving arrive with the configuration work.)

#include <filesystem>

namespace cvn {

class Config
{
public:
    Config();
    explicit Config(std::filesystem::path filePath);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    static std::filesystem::path GetFilePath();
    static Config* Get();

    std::filesystem::path file_path;
    std::filesystem::path assets_path;
    bool setup_complete = false;
};

} // namespace cvn
