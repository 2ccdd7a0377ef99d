#pragma once
// Checks that text read from outside is well-formed UTF-8 before a parser that
// assumes it sees the bytes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace cvn {

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short), or nothing when all of it is well formed.
std::optional<std::size_t> FindInvalidUtf8(std::string_view text);

} // namespace cvn
