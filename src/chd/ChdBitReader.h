#pragma once
// Reads a CHD bit stream: most significant bit first. Reads past the end give
// zero bits and mark the stream as overrun, which callers treat as damage.

#include <cstdint>
#include <cstring>
#include <span>

namespace cvn {

class ChdBitReader
{
public:
    explicit ChdBitReader(std::span<const uint8_t> data) : data_(data) {}

    // The next `bits` bits (0..32) without consuming them.
    uint32_t Peek(uint32_t bits) const
    {
        if (bits == 0) {
            return 0;
        }
        uint64_t byte = position_ / 8;
        uint64_t window = 0;
        if (byte + sizeof(window) <= data_.size()) {
            std::memcpy(&window, data_.data() + byte, sizeof(window));
            window = __builtin_bswap64(window);
        } else {
            for (uint64_t i = 0; i < sizeof(window); ++i) {
                window <<= 8;
                if (byte + i < data_.size()) {
                    window |= data_[byte + i];
                }
            }
        }
        window <<= position_ % 8;
        return static_cast<uint32_t>(window >> (64 - bits));
    }

    void Skip(uint32_t bits) { position_ += bits; }

    uint32_t Read(uint32_t bits)
    {
        uint32_t value = Peek(bits);
        Skip(bits);
        return value;
    }

    // True once more bits were consumed than the stream holds.
    bool Overrun() const { return position_ > uint64_t{data_.size()} * 8; }

private:
    std::span<const uint8_t> data_;
    uint64_t position_ = 0;
};

} // namespace cvn
