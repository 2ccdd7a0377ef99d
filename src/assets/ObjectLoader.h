#pragma once
// The in-memory view of one asset folder's objects.rom: the header, the object
// and texture directories and the sub-object table are read together; an
// object's levels of detail are read on first use or all at once. Its
// TextureLoader does the same for the folder's textures.
//
// objects.rom is untrusted: every count, offset and index is checked against
// the file and the folder limits before use, a directory step that fails
// leaves its tables as they were, so no half-read directory is ever used, and
// levels that share their arrays are read at most a few times over the file
// (DecodeBudget).
// A file that went missing or got shorter raises std::ios_base::failure; other
// faults raise std::runtime_error; both name the file.

#include "assets/DecodeBudget.h"
#include "assets/LoadedObject.h"
#include "assets/NameIndexMap.h"
#include "assets/TextureLoader.h"

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

class ObjectLoader
{
public:
    // Reads nothing unless loadNow, which reads the directory, every object
    // and every texture.
    ObjectLoader(std::int32_t loaderIndex, std::string folderName, bool loadNow);
    ObjectLoader(const ObjectLoader&) = delete;
    ObjectLoader& operator=(const ObjectLoader&) = delete;

    // Header, object directory, texture directory, sub-object table, in that
    // order; each step reads only once, but the file is opened every time.
    void LoadDirectory();
    // Loads every object not yet loaded, opening objects.rom once.
    void LoadAllObjects();

    // Indices are checked: one outside the directory raises std::runtime_error.
    // Loads the object first when needed, opening objects.rom for it.
    LoadedObject& GetObject(std::int32_t index);
    // Raises std::runtime_error "Unable to find object \"{}\" in loader \"{}\"".
    LoadedObject& GetObjectByName(std::string_view name);
    bool HasObject(std::string_view name) const;
    const ObjectEntry* FindEntry(std::string_view name) const;
    const ObjectEntry& GetEntry(std::int32_t index) const;
    // The slot, loaded or not.
    LoadedObject& GetObjectSlot(std::int32_t index);
    const SubObjectRecord& GetSubObjectRecord(std::int32_t recordIndex) const;

    // Renumbers the loader: the low half of every handle, loaded or not, and
    // the texture loader's.
    void SetIndex(std::int32_t loaderIndex);
    void FreeTextureTexels();

    std::int32_t GetIndex() const { return loader_index_; }
    const std::string& GetFolderName() const { return folder_name_; }
    const std::string& GetHeaderName() const { return header_.name; }
    std::int32_t GetObjectCount() const { return header_.object_count; }
    std::int32_t GetTextureCount() const { return header_.texture_count; }
    std::int32_t GetSubObjectCount() const { return header_.sub_object_count; }
    TextureLoader& GetTextureLoader() { return texture_loader_; }
    const TextureLoader& GetTextureLoader() const { return texture_loader_; }

private:
    AssetFile OpenObjectsFile() const;
    void ReadHeader(AssetFile& file);
    void ReadObjectDirectory(AssetFile& file);
    void ReadTextureDirectory(AssetFile& file);
    void ReadSubObjectRecords(AssetFile& file);
    LoadedObject& LoadObject(std::int32_t index, AssetFile& file);
    ObjectLod LoadLevel(const ObjectEntry& entry, std::size_t level, AssetFile& file);
    std::size_t CheckIndex(std::int32_t index) const;

    std::int32_t loader_index_;
    std::string folder_name_;
    std::filesystem::path objects_path_;
    bool header_read_ = false;
    std::vector<ObjectEntry> directory_;
    NameIndexMap name_map_;
    std::vector<LoadedObject> slots_;
    std::bitset<kMaxObjectsPerFolder> loaded_;
    DecodeBudget budget_;
    std::vector<SubObjectRecord> sub_objects_;
    ObjectsRomHeader header_;
    TextureLoader texture_loader_;
};

} // namespace cvn
