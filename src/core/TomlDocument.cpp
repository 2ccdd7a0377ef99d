#include "core/TomlDocument.h"

#include "core/RegularFile.h"
#include "core/Utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace cvn {

namespace {

constexpr std::string_view kLineBreak = "\n";
constexpr std::string_view kSpaceBeforeComment = " \t\r";
constexpr char kCommentMark = '#';
constexpr std::string_view kMultilineQuotes[] = {"\"\"\"", "\'\'\'"};

struct Line
{
    std::size_t start;
    std::string_view text;
};

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(kLineBreak, start), text.size());
        lines.push_back({start, text.substr(start, end - start)});
        start = end + kLineBreak.size();
    }
    return lines;
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(kSpaceBeforeComment) == std::string_view::npos;
}

bool IsComment(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(kSpaceBeforeComment);
    return first != std::string_view::npos && line[first] == kCommentMark;
}

// A "#" line may still be the end of a multi-line string that opened above it.
bool MayCloseMultilineString(std::string_view line)
{
    return std::any_of(
        std::begin(kMultilineQuotes), std::end(kMultilineQuotes),
        [line](std::string_view quotes) { return line.find(quotes) != std::string_view::npos; });
}

TomlValue ParseText(const std::string& text, const std::string& name)
{
    std::istringstream parsed(text);
    return toml::parse<toml::preserve_comments, std::map, std::vector>(parsed, name);
}

// The comment lines of `lines` from `first` on, blank lines between them kept.
std::string CommentLines(const std::vector<Line>& lines, std::size_t first)
{
    std::string comments;
    std::string blanks;
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::string_view line = lines[i].text;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!IsComment(line)) {
            blanks += kLineBreak;
            continue;
        }
        if (!comments.empty()) {
            comments += blanks;
        }
        blanks.clear();
        comments.append(line);
        comments += kLineBreak;
    }
    return comments;
}

// The comment lines after the last value of `text`, which parsed as
// `document`.
std::string ClosingComments(const std::string& text, const TomlValue& document,
                            const std::string& name)
{
    const std::vector<Line> lines = SplitLines(text);
    std::size_t first = lines.size();
    while (first > 0 && (IsBlank(lines[first - 1].text) || IsComment(lines[first - 1].text))) {
        --first;
    }
    const auto closing = std::next(lines.begin(), static_cast<std::ptrdiff_t>(first));
    const auto lastQuotes =
        std::find_if(lines.rbegin(), std::make_reverse_iterator(closing),
                     [](const Line& l) { return MayCloseMultilineString(l.text); });
    if (lastQuotes.base() != closing) {
        // The lines count as comments only when the text above them is the
        // same document; else those up to the quotes belong to a string.
        bool sameDocument = false;
        try {
            sameDocument = ParseText(text.substr(0, lines[first].start), name) == document;
        } catch (const std::exception&) {
            // The text above does not parse: a string is still open there.
        }
        if (!sameDocument) {
            first = static_cast<std::size_t>(std::distance(lines.begin(), lastQuotes.base()));
        }
    }
    return CommentLines(lines, first);
}

// The file's text, checked before any parse sees it.
std::string ReadTomlText(const std::filesystem::path& path)
{
    std::string text = ReadRegularFile(path, kMaxTomlFileBytes);
    // TOML is UTF-8, and the parser reads past its buffer on some invalid
    // sequences; such a file is refused as a whole before it is parsed.
    if (const std::optional<std::size_t> bad = FindInvalidUtf8(text)) {
        throw std::runtime_error(
            fmt::format("{}: byte {} is not valid UTF-8", path.string(), *bad));
    }
    return text;
}

} // namespace

TomlFile ReadTomlFile(const std::filesystem::path& path)
{
    const std::string text = ReadTomlText(path);
    TomlFile file{ParseText(text, path.string()), {}};
    file.closing_comments = ClosingComments(text, file.document, path.string());
    return file;
}

TomlValue ParseTomlFile(const std::filesystem::path& path)
{
    return ParseText(ReadTomlText(path), path.string());
}

std::string FormatTomlFile(const TomlFile& file)
{
    std::ostringstream out;
    out.width(0); // the TOML library's line width: no wrapping
    out.precision(kTomlFloatDigits);
    out << file.document;
    std::string text = std::move(out).str();
    if (!file.closing_comments.empty()) {
        // One blank line between the last value and the comments after it.
        text.erase(text.find_last_not_of(kLineBreak) + 1);
        text += kLineBreak;
        text += kLineBreak;
        text += file.closing_comments;
    }
    return text;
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
