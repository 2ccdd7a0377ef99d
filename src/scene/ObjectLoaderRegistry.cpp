/*
 * Keeps the registered loaders in one function-local Registry: a vector whose position is each
 * loader's index, a map from folder name to the first index registered under it, and the saved
 * trim point. Registration only appends and dropping only pops from the end, so every remaining
 * loader's position keeps matching the index it was given. Name searches walk the vector in order.
 * Dropping a loader first releases its slot in the model and texture managers, then removes it.
 */
#include "scene/ObjectLoaderRegistry.h"

#include "assets/NameIndexMap.h"
#include "scene/GpuAssetServices.h"
#include "scene/LoaderSlots.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <vector>

namespace cvn {
namespace {

struct RegisteredLoader
{
    std::shared_ptr<ObjectLoader> loader;
    // Bits of kLoaderTexturesUploaded and kLoaderModelsUploaded, set by MarkObjectLoaderUploaded;
    // empty for a new registration.
    std::uint32_t uploads = 0;
};

struct Registry
{
    std::vector<RegisteredLoader> positions;
    // Only the first registration of a name is mapped, so a later loader of the same folder name
    // is reachable by index but not by name.
    NameIndexMap names;
    // The count TrimObjectLoaders keeps; 0 until SaveObjectLoaderCount runs, so a trim before that
    // drops every loader.
    std::int32_t trimPoint = 0;
};

Registry& State()
{
    static Registry registry;
    return registry;
}

// Refuses a registration past the managers' slots.
std::int32_t NextLoaderIndex(std::string_view folderName)
{
    const auto count = static_cast<std::int32_t>(State().positions.size());
    if (count >= MaxLoaderSlots) {
        throw std::runtime_error(
            fmt::format("Unable to register object loader \"{}\": {} loaders are registered, "
                        "the limit is {}",
                        folderName, count, MaxLoaderSlots));
    }
    // The current count is the next free position: with 3 loaders the new one gets index 3. At
    // MaxLoaderSlots the throw above leaves both tables unchanged.
    return count;
}

RegisteredLoader& Position(std::int32_t loaderIndex)
{
    Registry& registry = State();
    if (loaderIndex < 0 || static_cast<std::size_t>(loaderIndex) >= registry.positions.size()) {
        throw std::runtime_error(
            fmt::format("Unable to determine object loader by index {:d}", loaderIndex));
    }
    return registry.positions[static_cast<std::size_t>(loaderIndex)];
}

// Releases the GPU resources of the loaders from the last position down to
// `keep`, then drops them. A name leaves the map only where it names the
// dropped index: a later loader of a pinned folder's name must not unmap it.
void DropLoadersFrom(std::int32_t keep)
{
    Registry& registry = State();
    // Walks from the newest down so that pop_back always removes position i: with 5 loaders and
    // keep 3, positions 4 then 3 go. A keep at or past the count does nothing.
    for (auto i = static_cast<std::int32_t>(registry.positions.size()) - 1; i >= keep; --i) {
        const std::string& name =
            registry.positions[static_cast<std::size_t>(i)].loader->GetFolderName();
        const auto mapped = registry.names.find(name);
        if (mapped != registry.names.end() && mapped->second == i) {
            registry.names.erase(mapped);
        }
        spdlog::debug("Releasing object loader {} ({})", i, name);
        // The managers' slot i is emptied while the loader is still in the table.
        ReleaseLoaderModels(i);
        ReleaseLoaderTextures(i);
        registry.positions.pop_back();
    }
}

[[noreturn]] void ThrowNotFound(std::string_view what)
{
    spdlog::error("{}", what);
    throw std::runtime_error(std::string(what));
}

} // namespace

std::int32_t ObjectLoaderCount()
{
    return static_cast<std::int32_t>(State().positions.size());
}

std::int32_t SaveObjectLoaderCount()
{
    State().trimPoint = ObjectLoaderCount();
    return State().trimPoint;
}

std::shared_ptr<ObjectLoader> MakeObjectLoader(std::int32_t loaderIndex,
                                               std::string_view folderName)
{
    return std::make_shared<ObjectLoader>(loaderIndex, std::string(folderName), false);
}

std::shared_ptr<ObjectLoader> GetOrCreateObjectLoader(std::string_view folderName)
{
    Registry& registry = State();
    const auto found = registry.names.find(folderName);
    if (found != registry.names.end()) {
        // An existing registration wins, so a second request for a folder returns the same shared
        // loader and takes no new slot.
        return registry.positions[static_cast<std::size_t>(found->second)].loader;
    }
    const std::int32_t index = NextLoaderIndex(folderName);
    std::shared_ptr<ObjectLoader> loader = MakeObjectLoader(index, folderName);
    registry.positions.push_back({loader});
    // A throw from NextLoaderIndex comes before the push, leaving neither table changed.
    registry.names.try_emplace(std::string(folderName), index);
    return loader;
}

std::int32_t AddObjectLoader(std::unique_ptr<ObjectLoader> loader)
{
    if (!loader) {
        throw std::invalid_argument("AddObjectLoader: no loader");
    }
    Registry& registry = State();
    const std::int32_t index = NextLoaderIndex(loader->GetFolderName());
    // The index is fixed before the loader joins the table.
    loader->SetIndex(index);
    // try_emplace leaves an existing mapping of the name untouched.
    registry.names.try_emplace(loader->GetFolderName(), index);
    registry.positions.push_back({std::shared_ptr<ObjectLoader>(std::move(loader))});
    return index;
}

std::shared_ptr<ObjectLoader> GetObjectLoader(ObjectHandle handleOrIndex)
{
    return Position(GetHandleLoaderIndex(handleOrIndex)).loader;
}

const ObjectEntry* FindObjectEntry(std::string_view name, std::int32_t mode)
{
    for (const RegisteredLoader& position : State().positions) {
        if (const ObjectEntry* entry = position.loader->FindEntry(name)) {
            return entry;
        }
    }
    // Any mode other than kFindWarn and kFindThrow returns null silently.
    if (mode == kFindWarn) {
        spdlog::warn("Was unable to find object \"{}\" in any loaded object loader", name);
    } else if (mode == kFindThrow) {
        ThrowNotFound(
            fmt::format("Unable to find object \"{}\" in any loaded object loader", name));
    }
    return nullptr;
}

LoadedObject& GetObjectAnywhere(std::string_view name)
{
    for (const RegisteredLoader& position : State().positions) {
        if (position.loader->HasObject(name)) {
            return position.loader->GetObjectByName(name);
        }
    }
    ThrowNotFound(fmt::format("Unable to find object \"{}\" in any loaded object loader", name));
}

TextureEntry* FindLoadedTexture(std::string_view name, std::int32_t mode)
{
    for (const RegisteredLoader& position : State().positions) {
        TextureLoader& textures = position.loader->GetTextureLoader();
        if (textures.HasTexture(name)) {
            return &textures.GetTextureByName(name);
        }
    }
    if (mode == kFindWarn) {
        spdlog::warn("Was unable to find texture \"{}\" in any loaded texture loader", name);
    } else if (mode == kFindThrow) {
        ThrowNotFound(
            fmt::format("Unable to find texture \"{}\" in any loaded texture loader", name));
    }
    return nullptr;
}

void TrimObjectLoaders()
{
    DropLoadersFrom(State().trimPoint);
}

void ClearObjectLoaders()
{
    // The managers' slots of every dropped loader go to the deletion queue,
    // so a loader registered at the same index later never replaces textures
    // or models that a frame in flight still uses.
    DropLoadersFrom(0);
    // Reset so that a later trim does not count positions that were just dropped.
    State().trimPoint = 0;
}

void MarkObjectLoaderUploaded(std::int32_t loaderIndex, std::uint32_t parts)
{
    // Bits accumulate: marking 1 then 2 leaves 3. Only dropping the loader discards them.
    Position(loaderIndex).uploads |= parts;
}

std::uint32_t GetObjectLoaderUploads(std::int32_t loaderIndex)
{
    return Position(loaderIndex).uploads;
}

} // namespace cvn
