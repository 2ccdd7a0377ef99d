#pragma once
// The configuration's TOML value, declared without the TOML library: headers
// that only pass values along include this one, and only the files that parse,
// read or write TOML include core/TomlDocument.h (the library costs seconds of
// every compile that sees it). The declaration is the library's own.

#include <map>
#include <vector>

namespace toml {
struct preserve_comments;
template <typename Comment, template <typename...> class Table, template <typename...> class Array>
class basic_value;
} // namespace toml

namespace cvn {

using TomlValue = toml::basic_value<toml::preserve_comments, std::map, std::vector>;

} // namespace cvn
