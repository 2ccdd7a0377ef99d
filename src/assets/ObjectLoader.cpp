/*
 * Reads one folder's objects.rom. The directory is read first: the header once, then the object
 * names and records, the texture names and records, which go into the texture loader, and the
 * sub-object table. Objects are decoded later, on demand. GetObject fills slots_ one index at a
 * time and marks each filled slot in the loaded_ bits. Each level's vertex, face and normal arrays
 * are range-checked by AssetFile and counted against a DecodeBudget that lasts as long as the
 * loader. Everything that indexes objects assumes LoadDirectory has run; until it has, CheckIndex
 * rejects every index.
 */
#include "assets/ObjectLoader.h"

#include "assets/AssetFileNames.h"

#include <fmt/format.h>

#include <stdexcept>

namespace cvn {
namespace {

// The limit is inclusive: with a limit of 3, a count of 3 passes and 4 fails. Negative counts fail
// too.
void CheckCount(const AssetFile& file, std::string_view what, std::int32_t count,
                std::int32_t limit)
{
    if (count < 0 || count > limit) {
        file.Fail(fmt::format("{} {} is outside 0..{}", what, count, limit));
    }
}

// The bytes come from AssetFile::Read for count * recordSize, so their length is a whole number of
// records and the loop never parses a partial record.
template <typename Record, typename Parse>
std::vector<Record> ParseArray(const std::vector<std::uint8_t>& bytes, std::size_t recordSize,
                               Parse parse)
{
    std::vector<Record> records;
    records.reserve(bytes.size() / recordSize);
    for (std::size_t at = 0; at < bytes.size(); at += recordSize) {
        records.push_back(parse(bytes.data() + at));
    }
    return records;
}

} // namespace

// objects_path_ and texture_loader_ are built from the member folder_name_, not from the
// moved-from argument. With loadNow, the directory must be read first, since LoadAllObjects walks
// directory_ and the texture decode needs the texture records added.
ObjectLoader::ObjectLoader(std::int32_t loaderIndex, std::string folderName, bool loadNow)
    : loader_index_(loaderIndex), folder_name_(std::move(folderName)),
      objects_path_(std::filesystem::path(folder_name_) / kObjectsFileName),
      texture_loader_(loaderIndex, folder_name_)
{
    if (loadNow) {
        LoadDirectory();
        LoadAllObjects();
        texture_loader_.DecodeAll();
    }
}

// Each call opens and measures the file again, so each load checks its reads against the file's
// current size.
AssetFile ObjectLoader::OpenObjectsFile() const
{
    return AssetFile(objects_path_);
}

// Every reader below calls ReadHeader itself and returns early once its table is filled, so a
// second LoadDirectory rereads nothing.
void ObjectLoader::LoadDirectory()
{
    AssetFile file = OpenObjectsFile();
    ReadHeader(file);
    ReadObjectDirectory(file);
    ReadTextureDirectory(file);
    ReadSubObjectRecords(file);
}

void ObjectLoader::ReadHeader(AssetFile& file)
{
    // The header is cached after the first successful read and reused for every later file handle.
    if (header_read_) {
        return;
    }
    const std::vector<std::uint8_t> bytes = file.Read(0, 1, kObjectsHeaderSize, "header");
    ObjectsRomHeader header = ParseObjectsRomHeader(bytes.data());
    // Both counts are checked before any table is sized from them; the flag is set only after they
    // pass, so a bad header is read again on the next call.
    CheckCount(file, "object count", header.object_count, kMaxObjectsPerFolder);
    CheckCount(file, "texture count", header.texture_count, kMaxTexturesPerFolder);
    header_ = std::move(header);
    header_read_ = true;
}

void ObjectLoader::ReadObjectDirectory(AssetFile& file)
{
    ReadHeader(file);
    const std::int32_t count = header_.object_count;
    // An empty directory_ with a nonzero count means the table has not been read yet.
    if (count == 0 || !directory_.empty()) {
        return;
    }
    const std::vector<std::uint8_t> names =
        file.Read(header_.object_name_offset, count, kObjectNameRecordSize, "object-name table");
    const std::vector<std::uint8_t> records =
        file.Read(kObjectRecordsOffset, count, kObjectRecordSize, "object records");

    std::vector<ObjectEntry> directory;
    directory.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ObjectNameRecord name = ParseObjectNameRecord(names.data() + at * kObjectNameRecordSize);
        const ObjectRecord record = ParseObjectRecord(records.data() + at * kObjectRecordSize);
        // Checking lod_count first keeps the slice of record.lods below within 0..kMaxObjectLods.
        CheckCount(file, fmt::format("LOD count of object {} \"{}\"", i, name.name),
                   record.lod_count, kMaxObjectLods);
        // For example, object 5 of loader 2 gets the handle 0x0000000500000002.
        directory.push_back(
            {.handle = MakeObjectHandle(i, loader_index_),
             .name = std::move(name.name),
             .bounding_radius = name.bounding_radius,
             .sub_object_count = name.sub_object_count,
             .first_sub_object = name.first_sub_object,
             .draw_distance = record.draw_distance,
             .lods = {record.lods.begin(), record.lods.begin() + record.lod_count}});
    }

    // The directory is built in a local vector and moved in only when every record passed. A
    // failure leaves directory_ empty, so a later call tries again.
    directory_ = std::move(directory);
    name_map_.reserve(directory_.size());
    for (std::size_t i = 0; i < directory_.size(); ++i) {
        // try_emplace keeps the first index for a repeated name, so a lookup by that name finds
        // the earliest object.
        name_map_.try_emplace(directory_[i].name, static_cast<std::int32_t>(i));
    }
    // One slot per entry. Each slot starts with kNoObjectHandle and stays so until it is loaded.
    slots_.resize(directory_.size());
}

void ObjectLoader::ReadTextureDirectory(AssetFile& file)
{
    ReadHeader(file);
    const std::int32_t count = header_.texture_count;
    // A texture loader that already holds textures means this table was read.
    if (count == 0 || texture_loader_.GetTextureCount() != 0) {
        return;
    }
    const std::vector<std::uint8_t> names =
        file.Read(header_.texture_name_offset, count, kTextureNameRecordSize, "texture-name table");
    // The texture records follow the object records directly. With 10 objects they start at
    // kObjectRecordsOffset + 10 * kObjectRecordSize. The 64-bit product cannot overflow.
    const std::int64_t recordsOffset =
        kObjectRecordsOffset + std::int64_t{header_.object_count} * kObjectRecordSize;
    const std::vector<std::uint8_t> records =
        file.Read(recordsOffset, count, kTextureRecordSize, "texture records");

    // Every texture is checked before the first is added, so that a bad one
    // leaves the texture loader empty.
    const auto nameRecords =
        ParseArray<TextureNameRecord>(names, kTextureNameRecordSize, ParseTextureNameRecord);
    for (std::size_t i = 0; i < nameRecords.size(); ++i) {
        const TextureNameRecord& name = nameRecords[i];
        try {
            // GetAspectScales is called only to validate the size. Its invalid_argument is raised
            // again with the path, index, name and size.
            GetAspectScales(name.width, name.height);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(fmt::format("{}: texture {} \"{}\" of {}x{} texels: {}",
                                                    file.GetPath().string(), i, name.name,
                                                    name.width, name.height, e.what()));
        }
    }
    // Textures are added only after every size passed.
    texture_loader_.Reserve(count);
    for (std::size_t i = 0; i < nameRecords.size(); ++i) {
        texture_loader_.AddTexture(static_cast<std::int32_t>(i), nameRecords[i].name,
                                   nameRecords[i],
                                   ParseTextureRecord(records.data() + i * kTextureRecordSize));
    }
}

void ObjectLoader::ReadSubObjectRecords(AssetFile& file)
{
    ReadHeader(file);
    const std::int32_t count = header_.sub_object_count;
    if (count == 0 || !sub_objects_.empty()) {
        return;
    }
    const std::vector<std::uint8_t> bytes =
        file.Read(header_.sub_object_offset, count, kSubObjectRecordSize, "sub-object table");
    // Table indices are checked on every access in GetSubObjectRecord.
    sub_objects_ = ParseArray<SubObjectRecord>(bytes, kSubObjectRecordSize, ParseSubObjectRecord);
}

// One file handle serves every object. If the directory has not been read, the loop runs zero
// times.
void ObjectLoader::LoadAllObjects()
{
    AssetFile file = OpenObjectsFile();
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(directory_.size()); ++index) {
        LoadObject(index, file);
    }
}

std::size_t ObjectLoader::CheckIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= directory_.size()) {
        throw std::runtime_error(
            fmt::format("Object index {} is outside the {} objects of loader \"{}\"", index,
                        directory_.size(), folder_name_));
    }
    return static_cast<std::size_t>(index);
}

LoadedObject& ObjectLoader::GetObject(std::int32_t index)
{
    const std::size_t slot = CheckIndex(index);
    // The loaded_ bit decides this, not the slot's handle.
    if (loaded_.test(slot)) {
        return slots_[slot];
    }
    // The file is opened only on a miss.
    AssetFile file = OpenObjectsFile();
    return LoadObject(index, file);
}

LoadedObject& ObjectLoader::GetObjectByName(std::string_view name)
{
    // The transparent hash lets the string_view be looked up without building a std::string.
    const auto found = name_map_.find(name);
    if (found == name_map_.end()) {
        throw std::runtime_error(
            fmt::format("Unable to find object \"{}\" in loader \"{}\"", name, folder_name_));
    }
    return GetObject(found->second);
}

bool ObjectLoader::HasObject(std::string_view name) const
{
    return name_map_.find(name) != name_map_.end();
}

const ObjectEntry* ObjectLoader::FindEntry(std::string_view name) const
{
    const auto found = name_map_.find(name);
    // The pointer stays valid while directory_ is not replaced.
    return found != name_map_.end() ? &directory_[static_cast<std::size_t>(found->second)]
                                    : nullptr;
}

const ObjectEntry& ObjectLoader::GetEntry(std::int32_t index) const
{
    return directory_[CheckIndex(index)];
}

// The slot comes back as it is, without loading; an unloaded slot has default fields.
LoadedObject& ObjectLoader::GetObjectSlot(std::int32_t index)
{
    return slots_[CheckIndex(index)];
}

const SubObjectRecord& ObjectLoader::GetSubObjectRecord(std::int32_t recordIndex) const
{
    // Sub-object indices come from file data, so each one is range-checked here.
    if (recordIndex < 0 || static_cast<std::size_t>(recordIndex) >= sub_objects_.size()) {
        throw std::runtime_error(fmt::format("{}: sub-object record {} is outside the table of {}",
                                             objects_path_.string(), recordIndex,
                                             sub_objects_.size()));
    }
    return sub_objects_[static_cast<std::size_t>(recordIndex)];
}

ObjectLod ObjectLoader::LoadLevel(const ObjectEntry& entry, std::size_t level, AssetFile& file)
{
    const ObjectLodRecord& record = entry.lods[level];
    // Each array is range-checked by Read before its buffer is allocated, then counted against the
    // budget. A folder whose levels keep reusing the same bytes is refused once the total passes
    // four times the file's size.
    auto read = [&](std::string_view array, std::int32_t offset, std::int32_t count,
                    std::size_t recordSize) {
        const std::string what =
            fmt::format("{} array of level {} of object \"{}\"", array, level, entry.name);
        std::vector<std::uint8_t> bytes = file.Read(offset, count, recordSize, what);
        budget_.Spend(file, bytes.size(), what);
        return bytes;
    };
    const std::vector<std::uint8_t> vertices =
        read("vertex", record.vertex_offset, record.vertex_count, kVertexRecordSize);
    const std::vector<std::uint8_t> faces =
        read("face", record.face_offset, record.face_count, kFaceRecordSize);
    const std::vector<std::uint8_t> normals =
        read("normal", record.normal_offset, record.normal_count, kNormalRecordSize);

    ObjectLod lod{
        .switch_distance = record.switch_distance,
        .flags = record.flags,
        .vertices = ParseArray<ObjectVertexRecord>(vertices, kVertexRecordSize, ParseVertexRecord),
        .faces = ParseArray<ObjectFaceRecord>(faces, kFaceRecordSize, ParseFaceRecord),
        .normals = ParseArray<ObjectNormalRecord>(normals, kNormalRecordSize, ParseNormalRecord)};
    const std::size_t vertexCount = lod.vertices.size();
    // Every face corner must name an existing vertex. With 4 vertices, a face naming vertex 4
    // fails the load.
    for (std::size_t f = 0; f < lod.faces.size(); ++f) {
        const ObjectFaceRecord& face = lod.faces[f];
        if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount) {
            file.Fail(fmt::format("face {} of level {} of object \"{}\" names vertex {}, {} or {} "
                                  "of {} vertices",
                                  f, level, entry.name, face.a, face.b, face.c, vertexCount));
        }
    }
    return lod;
}

LoadedObject& ObjectLoader::LoadObject(std::int32_t index, AssetFile& file)
{
    const std::size_t slot = CheckIndex(index);
    // An object that is already loaded is returned from its slot without reading the file.
    if (loaded_.test(slot)) {
        return slots_[slot];
    }
    const ObjectEntry& entry = directory_[slot];
    // All levels are built in a local vector. The slot and its loaded_ bit change only after every
    // level succeeded, so a failing level leaves the object unloaded and a later call retries it.
    std::vector<ObjectLod> levels;
    levels.reserve(entry.lods.size());
    for (std::size_t level = 0; level < entry.lods.size(); ++level) {
        levels.push_back(LoadLevel(entry, level, file));
    }
    // owner_folder points into this loader, which is why the object must not outlive the loader.
    slots_[slot] = LoadedObject{.handle = entry.handle,
                                .owner_folder = &folder_name_,
                                .name = entry.name,
                                .bounding_radius = entry.bounding_radius,
                                .sub_object_count = entry.sub_object_count,
                                .first_sub_object = entry.first_sub_object,
                                .draw_distance = entry.draw_distance,
                                .levels = std::move(levels)};
    loaded_.set(slot);
    return slots_[slot];
}

// Only the low half of each handle changes: directory entries, slots and textures keep their
// object indices and take the new loader index.
void ObjectLoader::SetIndex(std::int32_t loaderIndex)
{
    loader_index_ = loaderIndex;
    for (ObjectEntry& entry : directory_) {
        entry.handle = WithLoaderIndex(entry.handle, loaderIndex);
    }
    for (LoadedObject& slot : slots_) {
        slot.handle = WithLoaderIndex(slot.handle, loaderIndex);
    }
    texture_loader_.SetIndex(loaderIndex);
}

// Only the texture loader's decoded texels are freed; object data and the directories stay.
void ObjectLoader::FreeTextureTexels()
{
    texture_loader_.FreeTexels();
}

} // namespace cvn
