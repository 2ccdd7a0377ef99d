#pragma once
// The textures of one asset folder: a TextureInfo per texture from the
// folder's objects.rom (filled by the ObjectLoader), and each texture decoded
// from textures.rom into RGBA mip levels on first use or all at once. A decoded
// texture stays decoded for the loader's life, also after its texels are freed.
// A 0 x 0 texture decodes without levels. Records that share their texels
// are decoded at most a few times over the file (DecodeBudget).

#include "assets/AssetFile.h"
#include "assets/DecodeBudget.h"
#include "assets/NameIndexMap.h"
#include "assets/TextureEntry.h"
#include "assets/TextureInfo.h"

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

class TextureLoader
{
public:
    // Reads nothing.
    TextureLoader(std::int32_t loaderIndex, std::string folderName);
    TextureLoader(const TextureLoader&) = delete;
    TextureLoader& operator=(const TextureLoader&) = delete;

    // Sizes the tables for count textures (at most kMaxTexturesPerFolder).
    void Reserve(std::int32_t count);
    // Appends the texture's description; the first texture of a name keeps it.
    // Raises std::invalid_argument for sides that give no aspect class.
    void AddTexture(std::int32_t index, std::string name, const TextureNameRecord& nameRecord,
                    const TextureRecord& record);

    bool HasTexture(std::string_view name) const;
    // Indices are checked: one outside the folder raises std::runtime_error.
    const TextureInfo& GetInfo(std::int32_t index) const;
    TextureEntry& GetEntrySlot(std::int32_t index);
    // Decodes the texture first when needed, opening textures.rom for it.
    TextureEntry& GetLoadedTexture(std::int32_t index);
    // Raises std::runtime_error "Unable to find texture \"{}\" in loader \"{}\"".
    TextureEntry& GetTextureByName(std::string_view name);
    // Decodes every texture not yet decoded, opening textures.rom once.
    void DecodeAll();
    // Releases the texels of every level; the slots stay decoded.
    void FreeTexels();

    AssetFile OpenTexturesFile() const;
    TextureEntry& DecodeTexture(std::int32_t index, AssetFile& file);

    // Renumbers the loader and the low half of every texture handle.
    void SetIndex(std::int32_t loaderIndex);

    std::int32_t GetIndex() const { return loader_index_; }
    const std::string& GetFolderName() const { return folder_name_; }
    std::int32_t GetTextureCount() const { return texture_count_; }

private:
    bool IsDecoded(std::int32_t index) const;
    std::size_t CheckIndex(std::int32_t index) const;

    std::int32_t loader_index_;
    std::string folder_name_;
    std::filesystem::path textures_path_;
    std::vector<TextureInfo> records_;
    NameIndexMap name_map_;
    std::vector<TextureEntry> slots_;
    std::bitset<kMaxTexturesPerFolder> decoded_;
    DecodeBudget budget_;
    std::int32_t texture_count_ = 0;
};

} // namespace cvn
