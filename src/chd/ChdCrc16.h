#pragma once
// The CRC-16 that CHD files keep for each hunk and for the hunk map:
// CCITT polynomial 0x1021, initial value 0xFFFF, most significant bit first,
// no final inversion.

#include <cstdint>
#include <span>

namespace cvn {

class ChdCrc16
{
public:
    void Add(std::span<const uint8_t> data);
    uint16_t Value() const { return crc_; }

private:
    uint16_t crc_ = 0xFFFF;
};

uint16_t ComputeChdCrc16(std::span<const uint8_t> data);

} // namespace cvn
