#include "chd/ChdCrc16.h"

#include <array>

namespace cvn {
namespace {

constexpr uint16_t kPolynomial = 0x1021;
// Eight bytes at a time: table k holds a byte's effect on the CRC when k zero
// bytes follow it, so eight lookups replace eight dependent steps.
constexpr size_t kSlice = 8;

using Tables = std::array<std::array<uint16_t, 256>, kSlice>;

constexpr Tables MakeTables()
{
    Tables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1);
        }
        tables[0][byte] = crc;
    }
    for (size_t k = 1; k < kSlice; ++k) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

} // namespace

void ChdCrc16::Add(std::span<const uint8_t> data)
{
    uint16_t crc = crc_;
    const uint8_t* p = data.data();
    size_t left = data.size();
    for (; left >= kSlice; left -= kSlice, p += kSlice) {
        crc = kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^ kTables[5][p[2]] ^
              kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
              kTables[0][p[7]];
    }
    for (; left > 0; --left, ++p) {
        crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ *p) & 0xFF]);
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
