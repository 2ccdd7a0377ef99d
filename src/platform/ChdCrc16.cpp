/*
 * Computes a CRC-16 with polynomial 0x1021, shifted most significant bit first, using a 256-entry
 * table built at compile time. Add can be called repeatedly to continue across several chunks,
 * because the running value stays in crc_.
 */
#include "platform/ChdCrc16.h"

#include <array>

namespace cvn {
namespace {

constexpr uint16_t kPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte) {
        // The byte goes into the top 8 bits and is shifted out over eight steps; byte 1 reaches
        // 0x8000 after seven steps and ends as 0x1021.
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1);
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

} // namespace

void ChdCrc16::Add(std::span<const uint8_t> data)
{
    uint16_t crc = crc_;
    for (uint8_t byte : data) {
        // The high byte combined with the input byte picks the table entry; the low byte moves up.
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
    }
    crc_ = crc;
}

uint16_t ComputeChdCrc16(std::span<const uint8_t> data)
{
    ChdCrc16 crc;
    crc.Add(data);
    return crc.Value();
}

} // namespace cvn
