/*
 * Keeps the GPU models of every loader in per-slot vectors indexed by an object's handle index,
 * reached through one static pointer that the constructor sets and the destructor clears. Models
 * are built lazily by DownloadModel or UpdateModel, all at once by DownloadModels, or handed over
 * by SetModels. Every model or buffer that leaves a slot is pushed to the current deletion queue
 * instead of being destroyed here. Slots and positions are checked through LoaderSlots before
 * indexing.
 */
#include "scene/ModelManager.h"

#include "scene/ObjectLoaderRegistry.h"

#include <spdlog/spdlog.h>

namespace cvn {
namespace {

// Constructing a second manager replaces this pointer, and destroying either one sets it to null.
ModelManager* gModelManager = nullptr;

struct SlotPosition
{
    std::size_t slot;
    std::size_t position;
};

SlotPosition Locate(const LoadedObject& object, std::string_view what)
{
    // The handle's loader index picks the slot and its index picks the position; either raises
    // when out of range.
    return {CheckLoaderSlot(GetHandleLoaderIndex(object.handle), what),
            CheckSlotPosition(GetHandleIndex(object.handle), what)};
}

} // namespace

ModelManager::ModelManager(VkeDevice& device, VkeDeletionQueue* deletionQueue)
    : currentDeletionQueue(deletionQueue), device_(&device)
{
    gModelManager = this;
}

ModelManager::~ModelManager()
{
    gModelManager = nullptr;
}

ModelManager* ModelManager::Get()
{
    return gModelManager;
}

std::string ModelManager::FormatObjectName(const LoadedObject& object)
{
    // An object with no owner folder prints as "/name".
    return (object.owner_folder ? *object.owner_folder : std::string()) + "/" + object.name;
}

void ModelManager::Prepare(std::int32_t slot, std::size_t count)
{
    std::vector<std::unique_ptr<ObjectModel>>& models =
        models_[CheckLoaderSlot(slot, "ModelManager::Prepare")];
    // Only grows; a smaller count keeps every existing model.
    if (models.size() < count) {
        models.resize(count);
    }
}

void ModelManager::Store(std::size_t slot, std::size_t position, std::unique_ptr<ObjectModel> model)
{
    // After the swap, model holds the previous occupant, possibly null, which goes to the deletion
    // queue.
    std::swap(models_[slot][position], model);
    currentDeletionQueue->PushModelBuffers(model);
}

ObjectModel* ModelManager::Build(std::size_t slot, std::size_t position, const LoadedObject& object)
{
    const std::shared_ptr<ObjectLoader> loader = GetObjectLoader(object.handle);
    Store(slot, position, ObjectModel::Create(*device_, *loader, object));
    return models_[slot][position].get();
}

ObjectModel* ModelManager::DownloadModel(const LoadedObject& object)
{
    const auto [s, k] = Locate(object, "ModelManager::DownloadModel");
    std::vector<std::unique_ptr<ObjectModel>>& models = models_[s];
    // An already built model is returned as is, with no rebuild.
    if (k < models.size() && models[k]) {
        return models[k].get();
    }
    if (k >= models.size()) {
        spdlog::warn("DownloadModel: Resizing model vector when it should have been prepped to "
                     "begin with (Object: {})",
                     FormatObjectName(object));
        // Grows to k + 1 with null gaps. For example, index 10 in a vector of 4 makes it 11 long.
        models.resize(k + 1);
    }
    return Build(s, k, object);
}

void ModelManager::DownloadModels(ObjectLoader& loader)
{
    const std::size_t s = CheckLoaderSlot(loader.GetIndex(), "ModelManager::DownloadModels");
    const auto count = static_cast<std::size_t>(loader.GetObjectCount());
    Prepare(loader.GetIndex(), count);
    for (std::size_t j = 0; j < count; ++j) {
        const LoadedObject& object = loader.GetObjectSlot(static_cast<std::int32_t>(j));
        // Non-drawable objects leave their position null, so a later DownloadModel for one of them
        // calls Build.
        if (object.IsDrawable()) {
            Store(s, j, ObjectModel::Create(*device_, loader, object));
        }
    }
}

void ModelManager::SetModels(std::int32_t slot, std::vector<std::unique_ptr<ObjectModel>>&& models)
{
    const std::size_t s = CheckLoaderSlot(slot, "ModelManager::SetModels");
    // Without this guard, handing the slot its own vector would queue the very models it keeps.
    if (&models != &models_[s]) {
        // The slot's old models are queued before the assignment drops them.
        currentDeletionQueue->PushModelsBuffers(std::span(models_[s]));
        models_[s] = std::move(models);
    }
}

void ModelManager::UpdateModel(const LoadedObject& object)
{
    const auto [s, k] = Locate(object, "ModelManager::UpdateModel");
    std::vector<std::unique_ptr<ObjectModel>>& models = models_[s];
    if (k < models.size() && models[k]) {
        const std::shared_ptr<ObjectLoader> loader = GetObjectLoader(object.handle);
        std::vector<std::unique_ptr<VkeBuffer>> replaced;
        try {
            // Update moves the buffers it replaces into replaced, which is queued on both the
            // success and the failure path.
            models[k]->Update(*loader, object, replaced);
        } catch (...) {
            // What was taken out of use before the failure may still be read.
            currentDeletionQueue->PushBuffers(replaced);
            throw;
        }
        currentDeletionQueue->PushBuffers(replaced);
        return;
    }
    // A model that was never built is built whole instead, after the vector grows if needed; the
    // warning reports the new size.
    if (k >= models.size()) {
        models.resize(k + 1);
    }
    spdlog::warn("UpdateModel({}): Attempted to update a model that wasn't downloaded - Loader "
                 "Index: ({:d}, {:d}) - New vector size: {:d}",
                 FormatObjectName(object), s, k, models.size());
    Build(s, k, object);
}

void ModelManager::ReleaseModels(std::int32_t slot)
{
    std::vector<std::unique_ptr<ObjectModel>>& models =
        models_[CheckLoaderSlot(slot, "ModelManager::ReleaseModels")];
    // The slot itself stays valid and is left empty.
    currentDeletionQueue->PushModelsBuffers(std::span(models));
    models.clear();
}

const std::vector<std::unique_ptr<ObjectModel>>& ModelManager::GetModels(std::int32_t slot) const
{
    return models_[CheckLoaderSlot(slot, "ModelManager::GetModels")];
}

} // namespace cvn
