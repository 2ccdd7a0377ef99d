#include "core/TomlDocument.h"

#include "core/RegularFile.h"
#include "core/Utf8.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace cvn {

TomlValue ParseTomlFile(const std::filesystem::path& path)
{
    const std::string text = ReadRegularFile(path, kMaxTomlFileBytes);
    // TOML is UTF-8, and the parser reads past its buffer on some invalid
    // sequences; such a file is refused as a whole before it is parsed.
    if (const std::optional<std::size_t> bad = FindInvalidUtf8(text)) {
        throw std::runtime_error(
            fmt::format("{}: byte {} is not valid UTF-8", path.string(), *bad));
    }
    std::istringstream parsed(text);
    return toml::parse<toml::preserve_comments, std::map, std::vector>(parsed, path.string());
}

TomlValue TableOrEmpty(const TomlValue& parent, const std::string& key)
{
    const TomlValue* value = FindValue(parent, key);
    return value != nullptr && value->is_table() ? *value : TomlValue(TomlTable{});
}

const TomlValue* FindValue(const TomlValue& table, const std::string& key)
{
    const TomlTable& entries = table.as_table();
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

int32_t RequiredInt32(const TomlValue& table, const std::string& key)
{
    auto value = static_cast<uint64_t>(toml::find<toml::integer>(table, key));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> OptionalInt32(const TomlValue& table, const std::string& key)
{
    const TomlValue* value = FindValue(table, key);
    if (value == nullptr || !value->is_integer()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->as_integer())));
}

bool RequiredBool(const TomlValue& table, const std::string& key)
{
    return toml::find<bool>(table, key);
}

std::optional<float> OptionalFloat(const TomlValue& table, const std::string& key)
{
    const TomlValue* value = FindValue(table, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_integer()) {
        return static_cast<float>(value->as_integer());
    }
    if (value->is_floating() && !std::isnan(value->as_floating())) {
        return static_cast<float>(value->as_floating());
    }
    return std::nullopt;
}

std::optional<std::string> OptionalString(const TomlValue& table, const std::string& key)
{
    const TomlValue* value = FindValue(table, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->as_string().str;
}

void SetWithComments(TomlValue& table, const std::string& key, TomlValue value,
                     std::vector<std::string> comments)
{
    value.comments() = toml::preserve_comments(std::move(comments));
    table.as_table().insert_or_assign(key, std::move(value));
}

void SetKeepingComments(TomlValue& table, const std::string& key, TomlValue value)
{
    if (const TomlValue* old = FindValue(table, key)) {
        value.comments() = old->comments();
    }
    table.as_table().insert_or_assign(key, std::move(value));
}

} // namespace cvn
