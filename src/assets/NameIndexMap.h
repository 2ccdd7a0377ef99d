#pragma once
// Name to index maps of the loaders: case-sensitive, looked up by string_view
// without building a string.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cvn {

struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const
    {
        return std::hash<std::string_view>{}(name);
    }
};

using NameIndexMap = std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>>;

} // namespace cvn
