#include "render/VkeDeletionQueue.h"

namespace cvn {

void VkeDeletionQueue::PushBuffer(std::unique_ptr<VkeBuffer> buffer)
{
    if (buffer) {
        entries_.emplace_back(std::move(buffer));
    }
}

void VkeDeletionQueue::PushBuffers(std::span<std::unique_ptr<VkeBuffer>> buffers)
{
    for (std::unique_ptr<VkeBuffer>& buffer : buffers) {
        PushBuffer(std::move(buffer));
    }
}

void VkeDeletionQueue::PushCallback(std::function<void()> callback)
{
    if (callback) {
        entries_.emplace_back(std::move(callback));
    }
}

void VkeDeletionQueue::Flush()
{
    while (!entries_.empty()) {
        Entry entry = std::move(entries_.back());
        entries_.pop_back();
        if (auto* callback = std::get_if<std::function<void()>>(&entry)) {
            (*callback)();
        }
        // Leaving scope destroys the object.
    }
}

} // namespace cvn
