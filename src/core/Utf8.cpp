/*
 * Walks the text one encoded sequence at a time. FormOf turns each lead byte into a sequence
 * length and a range for the second byte. The loop then checks that the whole sequence fits in the
 * text, that the second byte lies in that range, and that every later byte lies in 80..BF.
 */
#include "core/Utf8.h"

#include <cstdint>

namespace cvn {
namespace {

constexpr std::uint8_t kContinuationLow = 0x80;
constexpr std::uint8_t kContinuationHigh = 0xBF;

struct SequenceForm
{
    std::size_t length = 0; // 0: the byte cannot begin a sequence
    // The range of the second byte; it excludes overlong forms, surrogates
    // and values past U+10FFFF.
    std::uint8_t low = kContinuationLow;
    std::uint8_t high = kContinuationHigh;
};

SequenceForm FormOf(std::uint8_t lead)
{
    if (lead < 0x80) {
        return {1};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2};
    }
    // E0 needs a second byte of at least A0, which rules out overlong three-byte forms. ED is
    // capped at 9F, which rules out surrogates.
    if (lead == 0xE0) {
        return {3, 0xA0};
    }
    if (lead == 0xED) {
        return {3, kContinuationLow, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3};
    }
    if (lead == 0xF0) {
        return {4, 0x90};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4};
    }
    if (lead == 0xF4) {
        return {4, kContinuationLow, 0x8F};
    }
    return {};
}

} // namespace

std::optional<std::size_t> FindInvalidUtf8(std::string_view text)
{
    auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(text[at]);
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const SequenceForm form = FormOf(byte(at));
        // A sequence cut off at the end counts as invalid: "\xE2\x82" returns 0.
        if (form.length == 0 || text.size() - at < form.length) {
            return at;
        }
        if (form.length > 1 && (byte(at + 1) < form.low || byte(at + 1) > form.high)) {
            return at;
        }
        for (std::size_t i = 2; i < form.length; ++i) {
            if (byte(at + i) < kContinuationLow || byte(at + i) > kContinuationHigh) {
                return at;
            }
        }
        // Valid sequences are skipped whole, so continuation bytes are never read as leads.
        at += form.length;
    }
    return std::nullopt;
}

} // namespace cvn
