/*
 * Fills a per-folder table of texture descriptions while objects load, then turns each one into
 * decoded RGBA mip levels on demand. AddTexture appends a TextureInfo and maps its name to its
 * index. GetLoadedTexture and GetTextureByName both go through DecodeTexture, which reads each
 * level from textures.rom, charges it to the DecodeBudget, decodes the texels and stores the entry
 * in its slot. The decoded_ bits mark finished slots so each texture is read once, and FreeTexels
 * empties texels without clearing those bits. Reserve has to run before any decode, since it is
 * the only place slots_ is sized.
 */
#include "assets/TextureLoader.h"

#include "assets/AssetFileNames.h"
#include "assets/TexelDecoder.h"

#include <fmt/format.h>

#include <stdexcept>

namespace cvn {

TextureLoader::TextureLoader(std::int32_t loaderIndex, std::string folderName)
    : loader_index_(loaderIndex), folder_name_(std::move(folderName)),
      textures_path_(std::filesystem::path(folder_name_) / kTexturesFileName)
{
}

void TextureLoader::Reserve(std::int32_t count)
{
    // The bound keeps every slot index inside the decoded_ bitset, whose size is fixed at this
    // same maximum.
    if (count < 0 || count > kMaxTexturesPerFolder) {
        throw std::invalid_argument(
            fmt::format("Texture count {} of loader \"{}\" is outside 0..{}", count, folder_name_,
                        kMaxTexturesPerFolder));
    }
    texture_count_ = count;
    const auto size = static_cast<std::size_t>(count);
    records_.reserve(size);
    name_map_.reserve(size);
    // Slots are created now (resize, not reserve) so DecodeTexture can assign them by index in any
    // order; records and names only reserve because they grow by appending.
    slots_.resize(size);
}

void TextureLoader::AddTexture(std::int32_t index, std::string name,
                               const TextureNameRecord& nameRecord, const TextureRecord& record)
{
    // Lookups use the record's position in records_, so the index passed here is expected to equal
    // the number of textures added before it.
    records_.emplace_back(MakeObjectHandle(index, loader_index_), name, nameRecord, record);
    // try_emplace leaves an existing key alone, so a later texture with a taken name can only be
    // reached by index.
    name_map_.try_emplace(std::move(name), index);
}

bool TextureLoader::HasTexture(std::string_view name) const
{
    return name_map_.find(name) != name_map_.end();
}

std::size_t TextureLoader::CheckIndex(std::int32_t index) const
{
    // The negative test comes first so that casting -1 to size_t cannot produce a huge value that
    // slips past the size check.
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) {
        throw std::runtime_error(
            fmt::format("Texture index {} is outside the {} textures of loader \"{}\"", index,
                        records_.size(), folder_name_));
    }
    return static_cast<std::size_t>(index);
}

const TextureInfo& TextureLoader::GetInfo(std::int32_t index) const
{
    return records_[CheckIndex(index)];
}

TextureEntry& TextureLoader::GetEntrySlot(std::int32_t index)
{
    return slots_[CheckIndex(index)];
}

bool TextureLoader::IsDecoded(std::int32_t index) const
{
    return decoded_.test(CheckIndex(index));
}

TextureEntry& TextureLoader::GetLoadedTexture(std::int32_t index)
{
    if (IsDecoded(index)) {
        // IsDecoded has already checked the index, so this cast is in range.
        return slots_[static_cast<std::size_t>(index)];
    }
    // Opens textures.rom for this one texture; DecodeAll instead shares one file across every
    // texture.
    AssetFile file = OpenTexturesFile();
    return DecodeTexture(index, file);
}

TextureEntry& TextureLoader::GetTextureByName(std::string_view name)
{
    const auto found = name_map_.find(name);
    if (found == name_map_.end()) {
        throw std::runtime_error(
            fmt::format("Unable to find texture \"{}\" in loader \"{}\"", name, folder_name_));
    }
    return GetLoadedTexture(found->second);
}

void TextureLoader::DecodeAll()
{
    AssetFile file = OpenTexturesFile();
    // Slots that are already decoded return early inside DecodeTexture, so a second DecodeAll
    // reads nothing, though it still opens the file.
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(records_.size()); ++index) {
        DecodeTexture(index, file);
    }
}

void TextureLoader::FreeTexels()
{
    for (TextureEntry& slot : slots_) {
        for (TextureLevel& level : slot.levels) {
            // Swapping with an empty vector gives back the capacity, which clear() would keep; the
            // level sizes and the decoded_ bit stay, so the slot is never decoded again.
            std::vector<std::uint8_t>().swap(level.texels);
        }
    }
}

AssetFile TextureLoader::OpenTexturesFile() const
{
    return AssetFile(textures_path_);
}

TextureEntry& TextureLoader::DecodeTexture(std::int32_t index, AssetFile& file)
{
    const std::size_t slot = CheckIndex(index);
    if (decoded_.test(slot)) {
        return slots_[slot];
    }
    const TextureInfo& info = records_[slot];
    // The LODs are uint8_t promoted to int, so 255 + 1 gives 256 without wrapping. For example,
    // large 2 and small 4 gives 2 + 1 < 4 and is reported by name through file.Fail, while large 3
    // and small 4 passes. MipLevels raises for the same case.
    if (!info.IsEmpty() && info.large_lod + 1 < info.small_lod) {
        file.Fail(fmt::format("texture \"{}\" has large LOD {} below small LOD {} minus one",
                              info.name, info.large_lod, info.small_lod));
    }
    const std::vector<MipLevel> mips = info.MipLevels();
    // Every level is read and charged before any is decoded, so a failed read or an exhausted
    // budget leaves the slot undecoded.
    std::vector<std::vector<std::uint8_t>> raw;
    raw.reserve(mips.size());
    for (const MipLevel& mip : mips) {
        const std::string what = fmt::format("level {} of texture \"{}\"", mip.lod, info.name);
        raw.push_back(file.Read(mip.offset, static_cast<std::int64_t>(mip.size), 1, what));
        budget_.Spend(file, mip.size, what);
    }

    // owner_folder points at this loader's own string; the loader can be neither copied nor moved,
    // so the pointer stays valid for the loader's life.
    TextureEntry entry{.handle = info.handle,
                       .owner_folder = &folder_name_,
                       .name = info.name,
                       .width = info.width,
                       .height = info.height,
                       .small_lod = info.small_lod,
                       .large_lod = info.large_lod,
                       .format = info.format,
                       .aspect = info.aspect,
                       .size_flags = info.size_flags,
                       .texture_flags = info.texture_flags,
                       .chroma_key = info.chroma_key,
                       .ncc = info.ncc,
                       .s_scale = info.s_scale,
                       .t_scale = info.t_scale,
                       .levels = {}};
    entry.levels.reserve(mips.size());
    for (std::size_t i = 0; i < mips.size(); ++i) {
        const MipLevel& mip = mips[i];
        // The texel count comes from the level's width and height, while the byte length comes
        // from its stored size; DecodeTexels receives both.
        const auto texelCount =
            static_cast<std::size_t>(mip.width) * static_cast<std::size_t>(mip.height);
        entry.levels.push_back(
            {DecodeTexels(info.format, raw[i], texelCount, info.ncc, info.chroma_key), mip.lod,
             static_cast<std::uint16_t>(mip.width), static_cast<std::uint16_t>(mip.height)});
    }
    // The slot is marked decoded only after the entry is stored, so an exception anywhere above
    // leaves it to be tried again.
    slots_[slot] = std::move(entry);
    decoded_.set(slot);
    return slots_[slot];
}

void TextureLoader::SetIndex(std::int32_t loaderIndex)
{
    loader_index_ = loaderIndex;
    for (TextureInfo& record : records_) {
        // Records and decoded slots each hold a copy of the handle, so both are rewritten.
        record.handle = WithLoaderIndex(record.handle, loaderIndex);
    }
    for (TextureEntry& slot : slots_) {
        slot.handle = WithLoaderIndex(slot.handle, loaderIndex);
    }
}

} // namespace cvn
