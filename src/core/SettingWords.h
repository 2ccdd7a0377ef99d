#pragma once
// The words a setting takes in corvane.toml, one per enum value in value order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace cvn {

template <std::size_t N> using SettingWords = std::array<std::string_view, N>;

// The value whose word this is, or nothing for an unknown word.
template <typename Enum, std::size_t N>
[[nodiscard]] std::optional<Enum> FindSettingWord(const SettingWords<N>& words,
                                                  std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == word) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// The word of a value, or nothing for a value outside the table.
template <typename Value, std::size_t N>
[[nodiscard]] std::optional<std::string_view> SettingWordOf(const SettingWords<N>& words,
                                                            Value value)
{
    const auto index = static_cast<long long>(value);
    if (index < 0 || index >= static_cast<long long>(N)) {
        return std::nullopt;
    }
    return words[static_cast<std::size_t>(index)];
}

} // namespace cvn
