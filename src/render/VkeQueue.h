#pragma once
// One Vulkan queue. The locked kind serialises every submit, wait and present,
// since the main thread and the load worker share the graphics queue.

#include <vulkan/vulkan.hpp>

#include <mutex>

namespace cvn {

class VkeQueue
{
public:
    explicit VkeQueue(vk::Queue queue) : queue_(queue) {}
    virtual ~VkeQueue() = default;
    VkeQueue(const VkeQueue&) = delete;
    VkeQueue& operator=(const VkeQueue&) = delete;

    // Throws the bindings' exception "vk::Queue::submit".
    virtual void Submit(const vk::SubmitInfo& info, vk::Fence fence);
    // Throws "vk::Queue::waitIdle".
    virtual void WaitIdle();
    // SUCCESS or SUBOPTIMAL_KHR as they come; any other result throws
    // "vk::Queue::presentKHR" (out of date: the bindings' out-of-date exception).
    virtual vk::Result Present(const vk::PresentInfoKHR& info);

    void SubmitWithoutFence(const vk::SubmitInfo& info) { Submit(info, nullptr); }
    vk::Queue Handle() const { return queue_; }

private:
    vk::Queue queue_;
};

class VkeLockedQueue final : public VkeQueue
{
public:
    using VkeQueue::VkeQueue;

    void Submit(const vk::SubmitInfo& info, vk::Fence fence) override;
    void WaitIdle() override;
    vk::Result Present(const vk::PresentInfoKHR& info) override;

    // Held around a device-wide wait, so that no other thread uses the queue then.
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
};

} // namespace cvn
