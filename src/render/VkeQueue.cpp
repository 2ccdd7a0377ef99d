/*
 * Forwards submit, wait-idle and present to the wrapped vk::Queue. The locked subclass takes its
 * own mutex around each call, so calls through the same object from different threads run one at a
 * time.
 */
#include "render/VkeQueue.h"

namespace cvn {

void VkeQueue::Submit(const vk::SubmitInfo& info, vk::Fence fence)
{
    queue_.submit(info, fence);
}

void VkeQueue::WaitIdle()
{
    queue_.waitIdle();
}

vk::Result VkeQueue::Present(const vk::PresentInfoKHR& info)
{
    return queue_.presentKHR(info);
}

void VkeLockedQueue::Submit(const vk::SubmitInfo& info, vk::Fence fence)
{
    std::lock_guard lock(mutex_);
    VkeQueue::Submit(info, fence);
}

void VkeLockedQueue::WaitIdle()
{
    // The lock is held through the whole wait, so other submitters block until the queue drains.
    std::lock_guard lock(mutex_);
    VkeQueue::WaitIdle();
}

vk::Result VkeLockedQueue::Present(const vk::PresentInfoKHR& info)
{
    std::lock_guard lock(mutex_);
    return VkeQueue::Present(info);
}

} // namespace cvn
