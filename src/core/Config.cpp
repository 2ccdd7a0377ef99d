#include "core/Config.h"

#include "core/AtomicFileWriter.h"
#include "core/DamagedFileCopy.h"
#include "core/FollowLinks.h"
#include "core/GameShared.h"
#include "core/ProgramInfo.h"
#include "core/TomlDocument.h"
#include "core/UserFolders.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <system_error>

namespace cvn {
namespace {

namespace fs = std::filesystem;

Config* gConfigInstance = nullptr;

const std::string kVersionCommentPrefix = " Corvane ";
const std::string kVersionComment = fmt::format(" {}", kProgramTitle);

// The document's own comment lines carry the program's version: the first line
// naming the program is replaced, else the version line goes first.
void StampVersion(TomlValue& document)
{
    toml::preserve_comments& comments = document.comments();
    for (std::string& line : comments) {
        if (line.starts_with(kVersionCommentPrefix)) {
            line = kVersionComment;
            return;
        }
    }
    comments.insert(comments.begin(), kVersionComment);
}

void EnsureTable(TomlValue& parent, const std::string& key)
{
    const TomlValue* value = FindValue(parent, key);
    if (value == nullptr || !value->is_table()) {
        parent.as_table().insert_or_assign(key, TomlValue(TomlTable{}));
    }
}

void WriteFileAtomically(const TomlFile& file, const fs::path& target)
{
    AtomicFileWriter out(target, ReplacedFile::PlayerFile);
    out.Write(FormatTomlFile(file));
    out.Commit();
}

// Whether there is a file to read. A link that leads round in a loop is one
// that cannot be read, as a FIFO or a folder there; a link that points
// nowhere is not, and the save writes where it points.
bool FileIsThere(const fs::path& path)
{
    std::error_code error;
    const bool there = fs::exists(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) {
        return true;
    }
    if (error) {
        throw fs::filesystem_error("Cannot check the configuration file", path, error);
    }
    return there;
}

// The damaged file to set aside. Through a link to a regular file (into a
// synced folder, say) it is that file, which goes aside beside itself: the
// link stays, and the fresh file is written through it. Whatever else a link
// leads to (a folder, a device, a loop) is not the player's file, and the
// link itself goes aside.
fs::path DamagedFileBehind(const fs::path& name)
{
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(name, error)) ||
        !fs::is_regular_file(fs::status(name, error))) {
        return name;
    }
    try {
        return FollowLinks(name);
    } catch (const std::system_error&) {
        return name; // changed since it was looked at
    }
}

} // namespace

Config::Config() : Config(GetFilePath()) {}

Config::Config(fs::path filePath) : file_path(std::move(filePath))
{
    gConfigInstance = this;
    try {
        Load();
    } catch (...) {
        // No destructor runs for an object that was never made.
        gConfigInstance = nullptr;
        throw;
    }
}

Config::~Config()
{
    gConfigInstance = nullptr;
    static_cast<void>(TrySave());
}

fs::path Config::GetFilePath()
{
    return GetUserFolder() / kConfigFileName;
}

Config* Config::Get()
{
    return gConfigInstance;
}

void Config::Load()
{
    if (!FileIsThere(file_path)) {
        // Only a damaged file kept in place writes nothing, and there is none.
        static_cast<void>(Save());
    } else {
        spdlog::info("Loading configuration file from \"{}\"", file_path.string());
        try {
            LoadDocument();
        } catch (const std::exception& e) {
            HandleBadFile(e);
        }
    }
    if (!display.Validate()) {
        display.ResetToDisplayBounds();
    }
}

void Config::LoadDocument()
{
    const TomlValue document = ParseTomlFile(file_path);

    const TomlValue assets = TableOrEmpty(document, "assets");
    if (auto path = OptionalString(assets, "path")) {
        assets_path = fs::path(*path);
    }
    if (FindValue(assets, "setup_complete") != nullptr) {
        setup_complete = RequiredBool(assets, "setup_complete");
    }

    display.Load(TableOrEmpty(document, "display"));

    const TomlValue gameplay = TableOrEmpty(document, "gameplay");
    if (auto color = OptionalString(gameplay, "car_color")) {
        car_color = ParseCarColor(*color);
    }
    if (auto word = OptionalString(gameplay, "language")) {
        language = ParseLanguage(*word);
    }
    metric = RequiredBool(gameplay, "metric");
    show_damage = RequiredBool(gameplay, "show_damage");
    if (auto name = OptionalString(gameplay, "default_name")) {
        default_name = NormalizeDefaultName(*name);
    }
    LoadTrackSettings(tracks, gameplay);

    const TomlValue input = TableOrEmpty(document, "input");
    if (const TomlValue* table = FindValue(input, "joysticks"); table && table->is_table()) {
        LoadJoystickMappings(joysticks, *table);
    }
    if (const TomlValue* table = FindValue(input, "gamepads"); table && table->is_table()) {
        LoadGamepadMappings(gamepads, *table);
    }
}

void Config::HandleBadFile(const std::exception& error)
{
    std::string fault;
    const fs::path copy = MoveDamagedFileAside(DamagedFileBehind(file_path), fault);
    if (copy.empty()) {
        spdlog::error("Failed to parse game configuration file. Error: {}", error.what());
        spdlog::error("Failed to move the bad configuration file. It has not been moved. Error: {}",
                      fault);
        // No copy of it exists, so it must not be rewritten: a valid file with
        // one bad value would come back with every setting after it reset.
        keepDamagedFile_ = true;
        spdlog::error("The configuration file \"{}\" is left as it is and nothing is saved over "
                      "it in this run; the next start tries again",
                      file_path.string());
        return;
    }
    // Beside a linked file elsewhere, the copy is named with its folder.
    const fs::path shown = copy.parent_path() == file_path.parent_path() ? copy.filename() : copy;
    spdlog::warn("Failed to parse game configuration file. Renaming bad configuration to \"{}\". "
                 "Error: {}",
                 shown.string(), error.what());
    // The bad file is safe; the program goes on with the settings as they stand
    // even when the fresh file cannot be written.
    static_cast<void>(TrySave());
}

TomlFile Config::BuildFile() const
{
    TomlFile file{TomlValue(TomlTable{}), {}};
    if (FileIsThere(file_path)) {
        file = ReadTomlFile(file_path);
    } else {
        spdlog::info("Saving new configuration file to \"{}\"", file_path.string());
    }
    TomlValue& document = file.document;

    TomlValue assets = TableOrEmpty(document, "assets");
    if (!assets_path.empty()) {
        SetKeepingComments(assets, "path", TomlValue(assets_path.string()));
    }
    SetKeepingComments(assets, "setup_complete", TomlValue(setup_complete));
    SetKeepingComments(document, "assets", std::move(assets));

    TomlValue displayTable = TableOrEmpty(document, "display");
    display.Save(displayTable);
    SetKeepingComments(document, "display", std::move(displayTable));

    TomlValue gameplay = TableOrEmpty(document, "gameplay");
    const uint8_t color = gGameSettingsApplied ? gCarColour : static_cast<uint8_t>(car_color);
    SetWithComments(gameplay, "car_color", TomlValue(std::string(CarColorToString(color))),
                    CarColorComments());
    SetWithComments(gameplay, "language", TomlValue(std::string(LanguageToString(language))),
                    LanguageComments());
    SetKeepingComments(gameplay, "metric", TomlValue(metric));
    SetKeepingComments(gameplay, "show_damage", TomlValue(show_damage));
    SetWithComments(gameplay, "default_name", TomlValue(default_name), DefaultNameComments());
    SaveTrackSettings(tracks, gameplay);
    SetKeepingComments(document, "gameplay", std::move(gameplay));

    TomlValue input = TableOrEmpty(document, "input");
    EnsureTable(input, "joysticks");
    EnsureTable(input, "gamepads");
    SaveJoystickMappings(joysticks, input.as_table().at("joysticks"));
    SaveGamepadMappings(gamepads, input.as_table().at("gamepads"));
    SetKeepingComments(document, "input", std::move(input));

    StampVersion(document);
    return file;
}

bool Config::Save()
{
    if (keepDamagedFile_) {
        spdlog::error("The settings are not saved: the damaged configuration file \"{}\" could "
                      "not be moved aside and is kept as it is",
                      file_path.string());
        return false;
    }
    WriteFileAtomically(BuildFile(), file_path);
    return true;
}

std::optional<std::string> Config::TrySave()
{
    try {
        if (!Save()) {
            return "the damaged configuration file could not be moved aside and is kept as it is";
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        spdlog::error("Failed to save configuration file \"{}\". Error: {}", file_path.string(),
                      e.what());
        return e.what();
    }
}

} // namespace cvn
