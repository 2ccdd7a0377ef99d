#pragma once
// GPU objects that frames in flight may still read are not destroyed at once:
// they wait here until the queue is flushed, at a point where every frame that
// could use them has finished. A flush destroys them newest first.

#include "render/VkeBuffer.h"
#include "render/VkeTexture.h"

#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace cvn {

class VkeDeletionQueue
{
public:
    explicit VkeDeletionQueue(VkeDevice& device) : device_(device) {}
    ~VkeDeletionQueue() { Flush(); }
    VkeDeletionQueue(const VkeDeletionQueue&) = delete;
    VkeDeletionQueue& operator=(const VkeDeletionQueue&) = delete;

    // Empty pointers are ignored and take no place in the order.
    void PushBuffer(std::unique_ptr<VkeBuffer> buffer);
    void PushBuffers(std::span<std::unique_ptr<VkeBuffer>> buffers);
    void PushTexture(std::unique_ptr<VkeTexture> texture);
    void PushTextures(std::span<std::unique_ptr<VkeTexture>> textures);
    void PushCallback(std::function<void()> callback);
    // A model's vertex buffer, then its index buffer; the model stays with the
    // caller without buffers. Models live in the scene layer above this one:
    // any type with TakeVertexBuffer and TakeIndexBuffer will do.
    template <typename Model> void PushModelBuffers(std::unique_ptr<Model>& model)
    {
        if (model) {
            PushBuffer(model->TakeVertexBuffer());
            PushBuffer(model->TakeIndexBuffer());
        }
    }
    template <typename Model> void PushModelsBuffers(std::span<std::unique_ptr<Model>> models)
    {
        for (std::unique_ptr<Model>& model : models) {
            PushModelBuffers(model);
        }
    }

    // Destroys every queued object (and runs every callback), newest first.
    void Flush();

    size_t Size() const { return entries_.size(); }
    VkeDevice& GetDevice() const { return device_; }

private:
    using Entry = std::variant<std::unique_ptr<VkeBuffer>, std::unique_ptr<VkeTexture>,
                               std::function<void()>>;

    template <typename T> void PushIfSet(T object)
    {
        if (object) {
            entries_.emplace_back(std::move(object));
        }
    }

    VkeDevice& device_;
    std::vector<Entry> entries_; // in push order
};

} // namespace cvn
