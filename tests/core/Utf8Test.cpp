/*
 * Checks that FindInvalidUtf8 returns nothing for well-formed text, and otherwise the offset of
 * the first byte of the first malformed sequence.
 */
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace cvn {
namespace {

TEST(Utf8, FindsTheFirstByteOfEachMalformedSequence)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::optional<std::size_t> bad;
    };
    // A sequence that is cut short reports the offset of its lead byte, not of the byte that ended
    // it, whether the end of text or an ASCII byte cut it.
    const Case cases[] = {
        {"empty", "", std::nullopt},
        {"ASCII", "key = 'value'\n", std::nullopt},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},
        {"the last code point", "\xF4\x8F\xBF\xBF", std::nullopt},
        {"a lone high byte", "'\xFF'", 1},
        {"a lone continuation byte", "ab\x80", 2},
        {"a sequence cut short by the end", "a\xE2\x82", 1},
        {"a sequence cut short by ASCII", "\xE2(\xAC", 0},
        {"an overlong two-byte form", "\xC0\xAF", 0},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0},
        {"an overlong four-byte form", "\xF0\x80\x80\xAF", 0},
        {"a surrogate", "x\xED\xA0\x80", 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", 0},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure because the strings hold raw bytes.
        EXPECT_EQ(FindInvalidUtf8(c.text), c.bad) << c.what;
    }
}

} // namespace
} // namespace cvn
