/*
 * Takes ownership of buffers, textures and callbacks in one push-ordered list and empties it from
 * the back, so the newest entry is destroyed or run first.
 */
#include "render/VkeDeletionQueue.h"

namespace cvn {

void VkeDeletionQueue::PushBuffer(std::unique_ptr<VkeBuffer> buffer)
{
    PushIfSet(std::move(buffer));
}

void VkeDeletionQueue::PushBuffers(std::span<std::unique_ptr<VkeBuffer>> buffers)
{
    // Each element of the span is moved from, so the caller is left holding empty pointers;
    // elements that were already empty are dropped by PushIfSet.
    for (std::unique_ptr<VkeBuffer>& buffer : buffers) {
        PushBuffer(std::move(buffer));
    }
}

void VkeDeletionQueue::PushTexture(std::unique_ptr<VkeTexture> texture)
{
    PushIfSet(std::move(texture));
}

void VkeDeletionQueue::PushTextures(std::span<std::unique_ptr<VkeTexture>> textures)
{
    for (std::unique_ptr<VkeTexture>& texture : textures) {
        PushTexture(std::move(texture));
    }
}

void VkeDeletionQueue::PushCallback(std::function<void()> callback)
{
    PushIfSet(std::move(callback));
}

void VkeDeletionQueue::Flush()
{
    while (!entries_.empty()) {
        // The entry is taken out and popped before its callback runs, so a callback that pushes
        // new entries is safe, and those entries are handled in this same flush.
        Entry entry = std::move(entries_.back());
        entries_.pop_back();
        if (auto* callback = std::get_if<std::function<void()>>(&entry)) {
            (*callback)();
        }
        // Leaving scope destroys the object.
    }
}

} // namespace cvn
