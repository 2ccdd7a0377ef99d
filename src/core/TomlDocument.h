#pragma once
// corvane.toml as a document: comments kept, every table ordered by key, so a
// rewrite keeps what the user added and lists keys in a stable order.

#include "core/TomlValue.h"

#include <toml.hpp>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

using TomlTable = TomlValue::table_type;

// Enough digits for every float to read back as the same value.
inline constexpr int kTomlFloatDigits = 17;

// corvane.toml holds a few KiB even with many devices mapped; a file past
// this is no configuration, and is not read into memory.
inline constexpr std::uint64_t kMaxTomlFileBytes = 4 << 20;

// A file's document, and the comment lines after its last value, which the
// TOML library drops: a save writes them back after the last value.
struct TomlFile
{
    TomlValue document;
    // Whole lines, each ending in a newline; empty when the file ends in a value.
    std::string closing_comments;
};

// Raises for a file that is not a regular file, cannot be read to its end, is
// larger than kMaxTomlFileBytes or is not valid UTF-8 (naming the file and the
// byte): std::system_error or std::runtime_error; the parser's error otherwise.
[[nodiscard]] TomlFile ReadTomlFile(const std::filesystem::path& path);
// ReadTomlFile's document alone, for a read that saves nothing.
[[nodiscard]] TomlValue ParseTomlFile(const std::filesystem::path& path);

// The file's text: the document as the library writes it (no line wrapping,
// floats that read back the same), then its closing comments.
[[nodiscard]] std::string FormatTomlFile(const TomlFile& file);

// The table value under key, or an empty table when the key is missing or holds
// another type.
TomlValue TableOrEmpty(const TomlValue& parent, const std::string& key);

// The value under key of a table value, or null.
const TomlValue* FindValue(const TomlValue& table, const std::string& key);

// A required integer (missing or mistyped raises the library's error), kept to
// its low 32 bits as a signed number.
int32_t RequiredInt32(const TomlValue& table, const std::string& key);
// An optional integer's low 32 bits; nothing for a missing key or another type.
std::optional<int32_t> OptionalInt32(const TomlValue& table, const std::string& key);
// A required boolean (missing or mistyped raises the library's error).
bool RequiredBool(const TomlValue& table, const std::string& key);
// An integer or float as a 32-bit float; nothing for a missing key, another type,
// or a value that is not a number.
std::optional<float> OptionalFloat(const TomlValue& table, const std::string& key);
// An optional string; nothing for a missing key or another type.
std::optional<std::string> OptionalString(const TomlValue& table, const std::string& key);

// On a table value: sets key to value with exactly the given comment lines.
void SetWithComments(TomlValue& table, const std::string& key, TomlValue value,
                     std::vector<std::string> comments);
// Sets key to value, keeping the comment lines the key had.
void SetKeepingComments(TomlValue& table, const std::string& key, TomlValue value);

} // namespace cvn
