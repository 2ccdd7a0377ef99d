/*
 * Looks objects and textures up by name across loaders and reads handles back into them. FindIn
 * asks one loader for the entry and then fetches the object, which reads it. FindObjectInLoaders
 * tries a range, then every loader. Handle lookups take the loader and the index from the handle.
 */
#include "scene/SceneLookups.h"

#include "scene/ObjectLoaderRegistry.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <stdexcept>

namespace cvn {
namespace {

// The handle of the name in that loader, its object read. (Handle 0, object 0
// of loader 0, is a find too.)
std::optional<ObjectHandle> FindIn(ObjectLoader& loader, std::string_view name)
{
    const ObjectEntry* entry = loader.FindEntry(name);
    // No entry: the loader's objects are not touched.
    if (entry == nullptr) {
        return std::nullopt;
    }
    // The object fetched by the entry's index supplies the returned handle.
    return loader.GetObject(GetHandleIndex(entry->handle)).handle;
}

[[noreturn]] void ThrowMissing(std::string text)
{
    // Logged before throwing, so the message appears even when a caller catches it.
    spdlog::error("{}", text);
    throw std::runtime_error(text);
}

} // namespace

ObjectHandle FindObject(std::string_view name)
{
    // An empty name searches for kNullObjectName.
    const std::string_view wanted = name.empty() ? kNullObjectName : name;
    // The quiet check lets a missing name answer 0 without calling GetObjectAnywhere.
    if (FindObjectEntry(wanted, kFindQuiet) == nullptr) {
        return 0;
    }
    return GetObjectAnywhere(wanted).handle;
}

ObjectHandle FindObjectInLoaders(std::string_view name, std::int32_t first, std::int32_t last,
                                 std::int32_t mode)
{
    // Inclusive range; first greater than last searches nothing.
    for (std::int32_t index = first; index <= last; ++index) {
        if (const std::optional<ObjectHandle> handle = FindIn(*GetObjectLoader(index), name)) {
            return *handle;
        }
    }
    // kFindThrow stops after the range; otherwise every loader from 0 is searched, including the
    // range again.
    if (mode == kFindThrow) {
        ThrowMissing(fmt::format("Unable to find object \"{}\" in any loaded object loader", name));
    }
    for (std::int32_t index = 0; index < ObjectLoaderCount(); ++index) {
        if (const std::optional<ObjectHandle> handle = FindIn(*GetObjectLoader(index), name)) {
            return *handle;
        }
    }
    // Always throws, so the function never returns past the loops.
    ThrowMissing(fmt::format(
        "After full search, unable to find object \"{}\" in any loaded object loader", name));
}

const TextureEntry* FindTexture(std::string_view name, ObjectHandle* handle)
{
    const TextureEntry* entry = FindLoadedTexture(name, kFindQuiet);
    if (handle != nullptr) {
        *handle = entry != nullptr ? entry->handle : 0;
    }
    return entry;
}

float GetObjectRadius(ObjectHandle handle)
{
    // GetObjectLoader picks the loader from the handle and GetHandleIndex the entry within it.
    return GetObjectLoader(handle)->GetEntry(GetHandleIndex(handle)).bounding_radius;
}

const TextureEntry& GetLoadedTexture(ObjectHandle handle)
{
    return GetObjectLoader(handle)->GetTextureLoader().GetLoadedTexture(GetHandleIndex(handle));
}

const TextureInfo& GetTextureInfo(ObjectHandle handle)
{
    return GetObjectLoader(handle)->GetTextureLoader().GetInfo(GetHandleIndex(handle));
}

} // namespace cvn
