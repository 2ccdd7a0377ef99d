#pragma once
// Every user setting, kept in corvane.toml in the user folder. The one instance
// is reachable through Config::Get. A rewrite starts from the file's own
// document, so keys, tables and comments that the user added survive it.

#include "core/DisplayConfig.h"
#include "core/GameplayConfig.h"
#include "core/InputConfig.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace cvn {

struct TomlFile;

inline constexpr const char* kConfigFileName = "corvane.toml";

class Config
{
public:
    // Loads the file at GetFilePath, or writes a fresh one when there is none.
    Config();
    explicit Config(std::filesystem::path filePath);
    // Saves; a failure is logged, never thrown.
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    static std::filesystem::path GetFilePath();
    // Null before the constructor and once the destructor has begun.
    static Config* Get();

    // Writes the members into the file (through a temporary file beside it, so a
    // failed save leaves the old file whole; a link at the file's name stays and
    // the file it points to is replaced). Throws the TOML library's syntax error
    // when the existing file does not parse, and std::system_error naming the
    // file and the system's reason when it cannot be read to its end, is
    // read-only or cannot be written. Returns false, writing nothing, with an
    // error in the log, when the load found the file damaged and could not move
    // it aside: it is then kept as it is for the whole run.
    [[nodiscard]] bool Save();
    // Save for the callers that go on whatever happens: a failure is logged at
    // error level and its reason returned; nothing when the file was written.
    [[nodiscard]] std::optional<std::string> TrySave();

    std::filesystem::path file_path;
    std::filesystem::path assets_path;
    DisplayConfig display;
    bool setup_complete = false;
    bool metric = false;
    bool show_damage = true;
    Language language = LanguageEnglish;
    CarColor car_color = CarColorRed;
    std::string default_name;
    TrackSettingsArray tracks = DefaultTrackSettings();
    // [input]: per device identifier.
    JoystickMappings joysticks;
    GamepadMappings gamepads;

    // The stored mapping of a device; a new identifier first gets one (an empty
    // mapping for a generic joystick, the default wheel mapping otherwise). An
    // existing entry keeps its stored name.
    JoystickMapping& GetJoystickMapping(const std::string& identifier, const std::string& name,
                                        bool generic);
    GamepadMapping& GetGamepadMapping(const std::string& identifier, const std::string& name);

private:
    void Load();
    void LoadDocument();
    void HandleBadFile(const std::exception& error);
    // The file's own document and closing comments with the members written in.
    TomlFile BuildFile() const;

    bool keepDamagedFile_ = false;
};

} // namespace cvn
