#pragma once
// The GPU model of every drawable object of every registered loader:
// slot = loader index, position = object index, the two halves of the
// object's handle. Null where an object was not downloaded, is not drawable
// or has no vertices.
//
// Buffers that a release, a replacement or an update takes out of use go to
// the current deletion queue, never destroyed at once: a frame in flight may
// still draw them. The Application points that queue at the recorded frame
// slot's every frame. Main thread only.

#include "assets/LoadedObject.h"
#include "render/VkeDeletionQueue.h"
#include "scene/LoaderSlots.h"
#include "scene/ObjectModel.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace cvn {

class ObjectLoader;

class ModelManager
{
public:
    // Publishes this manager through Get until it is destroyed.
    ModelManager(VkeDevice& device, VkeDeletionQueue* deletionQueue);
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // Null before construction and after destruction.
    [[nodiscard]] static ModelManager* Get();

    // The folder name, "/", the object name: how messages and meshes name an object.
    [[nodiscard]] static std::string FormatObjectName(const LoadedObject& object);

    // Every operation taking a slot raises std::runtime_error for one outside
    // 0..MaxLoaderSlots - 1.

    // Grows the slot to count positions; a longer slot keeps its size.
    void Prepare(std::int32_t slot, std::size_t count);
    // The model of a loaded object of a registered loader, built on first use
    // (a position past the prepared size logs a warning and grows the slot).
    ObjectModel* DownloadModel(const LoadedObject& object);
    // Builds a model for every drawable object of a registered loader whose
    // objects are loaded; other positions stay as they are.
    void DownloadModels(ObjectLoader& loader);
    // Installs a load result's models as the slot's.
    void SetModels(std::int32_t slot, std::vector<std::unique_ptr<ObjectModel>>&& models);
    // Re-uploads what changed after the game edited the object's faces; a
    // model never downloaded is downloaded in full, with a warning.
    void UpdateModel(const LoadedObject& object);
    // Empties the slot.
    void ReleaseModels(std::int32_t slot);

    [[nodiscard]] const std::vector<std::unique_ptr<ObjectModel>>&
    GetModels(std::int32_t slot) const;

    // Where releases go; set by the Application every rendered frame.
    VkeDeletionQueue* currentDeletionQueue;

private:
    // Builds the object's model into its position, deferring the one it replaces.
    ObjectModel* Build(std::size_t slot, std::size_t position, const LoadedObject& object);
    void Store(std::size_t slot, std::size_t position, std::unique_ptr<ObjectModel> model);

    VkeDevice* device_;
    std::array<std::vector<std::unique_ptr<ObjectModel>>, MaxLoaderSlots> models_;
};

} // namespace cvn
