#pragma once
// The inputs that are not one file as it stands: how the targets read them
// and how fuzz/WriteSeeds.cpp writes its seeds in the same shape.

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::fuzz {

inline std::uint32_t InputU32(Input bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
        value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

inline void AppendU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// textures: a texture's description is in objects.rom, its texels in
// textures.rom. A little-endian u32 n, n bytes of objects.rom (cut to what is
// there), then textures.rom.
struct RomPair
{
    Input objects;
    Input textures;
};

inline RomPair SplitRomPair(Input input)
{
    if (input.size() < 4) {
        return {input, {}};
    }
    const Input rest = input.subspan(4);
    const std::size_t n = std::min<std::size_t>(InputU32(input, 0), rest.size());
    return {rest.first(n), rest.subspan(n)};
}

inline std::string JoinRomPair(std::string_view objects, std::string_view textures)
{
    std::string out;
    AppendU32(out, static_cast<std::uint32_t>(objects.size()));
    out.append(objects);
    out.append(textures);
    return out;
}

// dpath.rom is always 384000 bytes (8 paths of 48000), far more than a fuzzer
// mutates well: the input is cut into eight equal pieces, piece p lies at the
// start of path p and the rest of the file is zero (a path of no points).
inline constexpr std::size_t kDronePathFilePaths = 8;
inline constexpr std::size_t kDronePathFileStride = 48000;

// file is resized and overwritten (one buffer for every input: allocating
// 384000 bytes per input would be most of the target's time).
inline void ExpandDronePaths(Input input, std::vector<std::uint8_t>& file)
{
    file.assign(kDronePathFilePaths * kDronePathFileStride, 0);
    const std::size_t piece = std::min(input.size() / kDronePathFilePaths, kDronePathFileStride);
    for (std::size_t p = 0; p < kDronePathFilePaths; ++p) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(p * piece), piece,
                    file.begin() + static_cast<std::ptrdiff_t>(p * kDronePathFileStride));
    }
}

// The first pieceBytes of each path of a whole file.
inline std::string CompactDronePaths(std::string_view file, std::size_t pieceBytes)
{
    std::string out;
    for (std::size_t p = 0; p < kDronePathFilePaths; ++p) {
        out.append(file.substr(p * kDronePathFileStride, pieceBytes));
    }
    return out;
}

// audio: a window of the sample set's image (fixtures::SampleAudioWindow) with
// patches. Byte 0 the music command started first, byte 1 the one sent
// halfway, byte 2 the mixer (bit 0: four channels; bits 4..7 the reverb),
// then 6-byte patches: a little-endian u16 word index into the window
// (modulo its size) and the u32 word written there.
inline constexpr std::size_t kAudioHeaderBytes = 3;
inline constexpr std::size_t kAudioPatchBytes = 6;

inline void AppendAudioPatch(std::string& out, std::uint16_t word, std::uint32_t value)
{
    out.push_back(static_cast<char>(word & 0xFF));
    out.push_back(static_cast<char>(word >> 8));
    AppendU32(out, value);
}

// link: byte 0 the local node, byte 1 the game mode, bytes 2..3 the state the
// handlers branch on, then messages: byte 0 the sender node (bits 0..2) and
// the milliseconds the clock moves before it (bits 3..7), a little-endian
// u16 `used` (modulo 262, as the driver may report past the data), a length
// byte and that many message bytes.
inline constexpr std::size_t kLinkHeaderBytes = 4;
inline constexpr std::size_t kLinkRecordHeaderBytes = 4;
inline constexpr std::uint32_t kLinkUsedLimit = 262;

inline void AppendLinkMessage(std::string& out, std::uint8_t node, std::string_view message)
{
    out.push_back(static_cast<char>(node & 7));
    out.push_back(static_cast<char>(message.size() & 0xFF));
    out.push_back(static_cast<char>(message.size() >> 8));
    out.push_back(static_cast<char>(std::min<std::size_t>(message.size(), 255)));
    out.append(message.substr(0, 255));
}

} // namespace cvn::fuzz
