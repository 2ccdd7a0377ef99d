/*
 * Turns one fixed-size little-endian record of objects.rom into its struct per call, reading each
 * field at a fixed byte offset; nothing is bounds-checked here, so the caller must pass a pointer
 * with the whole record behind it.
 */
#include "assets/ObjectsRomFormat.h"

#include "core/LittleEndian.h"

#include <algorithm>

namespace cvn {
namespace {

// Eight 4-byte fields, so a level record spans exactly kObjectLodRecordSize (32) bytes.
ObjectLodRecord ParseLodRecord(const std::uint8_t* p)
{
    return {.switch_distance = ReadF32(p),
            .flags = ReadU32(p + 4),
            .vertex_count = ReadI32(p + 8),
            .vertex_offset = ReadI32(p + 12),
            .face_count = ReadI32(p + 16),
            .face_offset = ReadI32(p + 20),
            .normal_count = ReadI32(p + 24),
            .normal_offset = ReadI32(p + 28)};
}

} // namespace

ObjectsRomHeader ParseObjectsRomHeader(const std::uint8_t* p)
{
    return {.name = ReadFixedText(p, kHeaderNameSize),
            .sub_object_offset = ReadI32(p + kHeaderSubObjectOffsetField),
            .sub_object_count = ReadI32(p + kHeaderSubObjectCountField),
            .object_name_offset = ReadI32(p + kHeaderObjectNameOffsetField),
            .texture_name_offset = ReadI32(p + kHeaderTextureNameOffsetField),
            .object_count = ReadI32(p + kHeaderObjectCountField),
            .texture_count = ReadI32(p + kHeaderTextureCountField)};
}

ObjectRecord ParseObjectRecord(const std::uint8_t* p)
{
    constexpr std::size_t kLodRecordsField = 12;
    // Bytes 4 to 7 are not read; the level records start at byte 12, and 12 + 4 × 32 = 140 fills
    // kObjectRecordSize.
    ObjectRecord record{.draw_distance = ReadF32(p), .lod_count = ReadI32(p + 8)};
    // All four slots are parsed whatever lod_count says; level 2, for example, is read from byte
    // 12 + 2 × 32 = 76.
    for (std::size_t i = 0; i < record.lods.size(); ++i) {
        record.lods[i] = ParseLodRecord(p + kLodRecordsField + i * kObjectLodRecordSize);
    }
    return record;
}

ObjectVertexRecord ParseVertexRecord(const std::uint8_t* p)
{
    // Shade is the single byte 22, and byte 23 of the 24-byte record is not read.
    return {.position = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)},
            .texcoord = {ReadF32(p + 12), ReadF32(p + 16)},
            .back_reference = ReadI16(p + 20),
            .shade = p[22]};
}

ObjectFaceRecord ParseFaceRecord(const std::uint8_t* p)
{
    return {ReadU16(p), ReadU16(p + 2), ReadU16(p + 4), ReadU16(p + 6)};
}

ObjectNormalRecord ParseNormalRecord(const std::uint8_t* p)
{
    return {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
}

ObjectNameRecord ParseObjectNameRecord(const std::uint8_t* p)
{
    // A 16-byte name, then the radius at 16 and the two 16-bit counts at 20 and 22, ending at the
    // 24-byte record size.
    return {.name = ReadFixedText(p, kRecordNameSize),
            .bounding_radius = ReadF32(p + 16),
            .sub_object_count = ReadI16(p + 20),
            .first_sub_object = ReadI16(p + 22)};
}

TextureNameRecord ParseTextureNameRecord(const std::uint8_t* p)
{
    return {.name = ReadFixedText(p, kRecordNameSize),
            .width = ReadU16(p + 16),
            .height = ReadU16(p + 18)};
}

TextureRecord ParseTextureRecord(const std::uint8_t* p)
{
    constexpr std::size_t kNccField = 32;
    // Bytes 4 to 7, 12 to 15, 20 to 23 and 28 to 31 are not read; the 48 NCC bytes from 32 end at
    // 80, the record size.
    TextureRecord record{.small_lod = p[0],
                         .large_lod = p[1],
                         .format = p[2],
                         .size_flags = p[3],
                         .data_offset = ReadI32(p + 8),
                         .texture_flags = ReadI32(p + 16),
                         .chroma_key = ReadU32(p + 24)};
    // Kept packed; UnpackNccTable splits it when a palette is built.
    std::copy_n(p + kNccField, kNccTableSize, record.ncc.begin());
    return record;
}

SubObjectRecord ParseSubObjectRecord(const std::uint8_t* p)
{
    SubObjectRecord record;
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        // Eight signed values two bytes apart fill the 16-byte record, so the behaviour type at
        // index 3 comes from bytes 6 and 7.
        record.values[i] = ReadI16(p + 2 * i);
    }
    return record;
}

} // namespace cvn
