#pragma once
// The records of objects.rom, a little-endian file: a 104-byte header, the
// object records from offset 104, the texture records right after them, and
// name tables, the sub-object table and per-level geometry arrays at offsets
// that the header and the level records give. The parsers read one record from
// a buffer already checked to hold it; they keep the fields as stored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvn {

inline constexpr std::size_t kObjectsHeaderSize = 104;
inline constexpr std::size_t kHeaderNameSize = 76;
inline constexpr std::size_t kObjectRecordSize = 140;
inline constexpr std::size_t kObjectLodRecordSize = 32;
inline constexpr std::size_t kTextureRecordSize = 80;
inline constexpr std::size_t kObjectNameRecordSize = 24;
inline constexpr std::size_t kTextureNameRecordSize = 20;
inline constexpr std::size_t kSubObjectRecordSize = 16;
inline constexpr std::size_t kVertexRecordSize = 24;
inline constexpr std::size_t kFaceRecordSize = 8;
inline constexpr std::size_t kNormalRecordSize = 12;
inline constexpr std::size_t kRecordNameSize = 16;
inline constexpr std::size_t kNccTableSize = 48;

// Object records always start right after the header.
inline constexpr std::size_t kObjectRecordsOffset = kObjectsHeaderSize;

// Field offsets of the header, for the readers and for tests that damage files.
inline constexpr std::size_t kHeaderSubObjectOffsetField = 76;
inline constexpr std::size_t kHeaderSubObjectCountField = 80;
inline constexpr std::size_t kHeaderObjectNameOffsetField = 88;
inline constexpr std::size_t kHeaderTextureNameOffsetField = 92;
inline constexpr std::size_t kHeaderObjectCountField = 96;
inline constexpr std::size_t kHeaderTextureCountField = 100;

// Per folder limits of the arcade data.
inline constexpr std::int32_t kMaxObjectsPerFolder = 4096;
inline constexpr std::int32_t kMaxTexturesPerFolder = 4096;
// Two bits of the instance flags hold the chosen level.
inline constexpr std::int32_t kMaxObjectLods = 4;

struct ObjectsRomHeader
{
    std::string name;
    std::int32_t sub_object_offset = 0;
    std::int32_t sub_object_count = 0;
    std::int32_t object_name_offset = 0;
    std::int32_t texture_name_offset = 0;
    std::int32_t object_count = 0;
    std::int32_t texture_count = 0;
};

struct ObjectLodRecord
{
    float switch_distance = 0.0f;
    // Bit 0: drawn in the late, blended pass when the instance allows it.
    std::uint32_t flags = 0;
    std::int32_t vertex_count = 0;
    std::int32_t vertex_offset = 0;
    std::int32_t face_count = 0;
    std::int32_t face_offset = 0;
    std::int32_t normal_count = 0;
    std::int32_t normal_offset = 0;
};

struct ObjectRecord
{
    float draw_distance = 0.0f;
    std::int32_t lod_count = 0;
    std::array<ObjectLodRecord, kMaxObjectLods> lods{};
};

struct ObjectVertexRecord
{
    std::array<float, 3> position{};
    // In texels, on the scale of a texture whose longer side is 256.
    std::array<float, 2> texcoord{};
    // 0: own position and normal; n: repeats the vertex n entries away.
    std::int16_t back_reference = 0;
    std::uint8_t shade = 0;
};

struct ObjectFaceRecord
{
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t texture = 0;
};

struct ObjectNormalRecord
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct ObjectNameRecord
{
    std::string name;
    float bounding_radius = 0.0f;
    std::int16_t sub_object_count = 0;
    std::int16_t first_sub_object = 0;
};

struct TextureNameRecord
{
    std::string name;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct TextureRecord
{
    std::uint8_t small_lod = 0;
    std::uint8_t large_lod = 0;
    std::uint8_t format = 0;
    // Bit 0: a blit of the texture is drawn at twice its size.
    std::uint8_t size_flags = 0;
    std::int32_t data_offset = 0;
    // Bit 6 clamps s to the edge, bit 7 clamps t.
    std::int32_t texture_flags = 0;
    std::uint32_t chroma_key = 0;
    std::array<std::uint8_t, kNccTableSize> ncc{};
};

// Eight values handed to the behaviour function that the type selects.
struct SubObjectRecord
{
    static constexpr std::size_t kBehaviourTypeIndex = 3;

    std::array<std::int16_t, 8> values{};

    std::int16_t BehaviourType() const { return values[kBehaviourTypeIndex]; }
};

ObjectsRomHeader ParseObjectsRomHeader(const std::uint8_t* p);
ObjectRecord ParseObjectRecord(const std::uint8_t* p);
ObjectVertexRecord ParseVertexRecord(const std::uint8_t* p);
ObjectFaceRecord ParseFaceRecord(const std::uint8_t* p);
ObjectNormalRecord ParseNormalRecord(const std::uint8_t* p);
ObjectNameRecord ParseObjectNameRecord(const std::uint8_t* p);
TextureNameRecord ParseTextureNameRecord(const std::uint8_t* p);
TextureRecord ParseTextureRecord(const std::uint8_t* p);
SubObjectRecord ParseSubObjectRecord(const std::uint8_t* p);

} // namespace cvn
