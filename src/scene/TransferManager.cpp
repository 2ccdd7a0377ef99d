/*
 * Passes load jobs from the game thread to one worker. Submit appends a job under jobLock_ and
 * wakes the worker. The worker pops jobs in submission order and stores each result under
 * resultLock_, and the game polls IsDone and removes the result with Take. The manager also owns a
 * transfer-family and a graphics-family command pool, along with thin fence, semaphore and
 * submission wrappers the worker calls. The worker starts in the constructor and is stopped by
 * Stop or by the destructor, before the pools are destroyed.
 */
#include "scene/TransferManager.h"

#include <stdexcept>

namespace cvn {

namespace {

TransferManager* gTransferManager = nullptr;

constexpr std::size_t kResultBuckets = 8;

} // namespace

// Members initialize in declaration order, so both pools and the device pointer exist before
// worker_ is constructed and started.
TransferManager::TransferManager(VkeDevice& device, SamplerCache* samplers)
    : device_(&device), transferPool_(CreateCommandPool(kTransferQueueSelector)),
      graphicsPool_(CreateCommandPool(kGraphicsQueueSelector)), results_(kResultBuckets),
      worker_(*this, device, samplers)
{
    results_.max_load_factor(1.0f);
    worker_.Start();
    gTransferManager = this;
}

TransferManager::~TransferManager()
{
    // Get returns null from here on, while the worker is still being joined.
    gTransferManager = nullptr;
    if (!stopped_) {
        // The worker must be joined before the pools are destroyed, because its jobs record into
        // them.
        worker_.Stop();
    }
    const vk::Device device = device_->GetDevice();
    device.destroyCommandPool(transferPool_);
    device.destroyCommandPool(graphicsPool_);
}

TransferManager* TransferManager::Get()
{
    return gTransferManager;
}

std::int32_t TransferManager::Submit(std::vector<std::string> folders, LoadJobFlags flags)
{
    std::int32_t id = 0;
    {
        const std::lock_guard lock(jobLock_);
        // The id is taken under the same lock as the push, so ids enter the queue in increasing
        // order starting at 1.
        id = nextJobId_.fetch_add(1);
        jobs_.push_back(std::make_unique<LoadJob>(LoadJob{id, flags, std::move(folders)}));
    }
    // The wake-up comes after the lock is released, so the worker can take the lock and pop the
    // job at once.
    worker_.Notify();
    return id;
}

bool TransferManager::IsDone(std::int32_t id) const
{
    // Readers share the lock; Take and StoreResult take it exclusively.
    const std::shared_lock lock(resultLock_);
    return results_.contains(id);
}

std::unique_ptr<LoadResult> TransferManager::Take(std::int32_t id)
{
    std::unique_ptr<LoadResult> result;
    const std::lock_guard lock(resultLock_);
    // Once a result is taken, IsDone turns false for its id and a second Take returns null.
    const auto it = results_.find(id);
    if (it != results_.end()) {
        result = std::move(it->second);
        results_.erase(it);
    }
    return result;
}

void TransferManager::Stop()
{
    if (!stopped_) {
        worker_.Stop();
        stopped_ = true;
    }
}

bool TransferManager::HasJobs() const
{
    const std::lock_guard lock(jobLock_);
    return !jobs_.empty();
}

std::unique_ptr<LoadJob> TransferManager::PopJob()
{
    const std::lock_guard lock(jobLock_);
    if (jobs_.empty()) {
        return nullptr;
    }
    std::unique_ptr<LoadJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

void TransferManager::StoreResult(std::unique_ptr<LoadResult> result)
{
    // A duplicate is destroyed after the lock is released.
    std::unique_ptr<LoadResult> duplicate;
    {
        const std::lock_guard lock(resultLock_);
        // The id is read before result may be moved from.
        const std::int32_t id = result->id;
        if (results_.contains(id)) {
            duplicate = std::move(result);
        } else {
            results_.emplace(id, std::move(result));
        }
    }
}

vk::Fence TransferManager::CreateFence(bool signalled) const
{
    const vk::FenceCreateFlags flags =
        signalled ? vk::FenceCreateFlagBits::eSignaled : vk::FenceCreateFlags();
    return device_->GetDevice().createFence(vk::FenceCreateInfo(flags));
}

void TransferManager::ResetFences(std::span<const vk::Fence> fences) const
{
    device_->GetDevice().resetFences(fences);
}

void TransferManager::DestroyFence(vk::Fence fence) const
{
    device_->GetDevice().destroyFence(fence);
}

vk::Semaphore TransferManager::CreateSemaphore() const
{
    return device_->GetDevice().createSemaphore(vk::SemaphoreCreateInfo());
}

void TransferManager::DestroySemaphore(vk::Semaphore semaphore) const
{
    device_->GetDevice().destroySemaphore(semaphore);
}

vk::CommandPool TransferManager::GetCommandPool(std::uint32_t selector) const
{
    // The graphics bit is tested first, so a selector with both bits (5) gets the graphics pool. A
    // selector with neither bit raises.
    if ((selector & kGraphicsQueueSelector) != 0) {
        return graphicsPool_;
    }
    if ((selector & kTransferQueueSelector) != 0) {
        return transferPool_;
    }
    throw std::invalid_argument("Unexpected value when getting a command pool");
}

vk::CommandBuffer TransferManager::BeginCommands(std::uint32_t selector) const
{
    // This allocates one primary buffer from the selected pool and begins it for a single
    // submission. The caller must free it with the same selector.
    const vk::CommandBufferAllocateInfo info(GetCommandPool(selector),
                                             vk::CommandBufferLevel::ePrimary, 1);
    vk::CommandBuffer commands;
    if (device_->GetDevice().allocateCommandBuffers(&info, &commands) != vk::Result::eSuccess) {
        throw std::runtime_error("Failed to allocate command buffer for single time commands");
    }
    commands.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    return commands;
}

void TransferManager::SubmitTransfer(vk::CommandBuffer commands, vk::Fence fence,
                                     vk::Semaphore signal) const
{
    // Recording ends here. The fence signals when the transfer queue finishes the batch, and a
    // semaphore is signalled only when one is given.
    commands.end();
    vk::SubmitInfo submit({}, {}, commands);
    if (signal) {
        submit.setSignalSemaphores(signal);
    }
    device_->GetTransferQueue()->Submit(submit, fence);
}

void TransferManager::SubmitGraphics(vk::CommandBuffer commands, vk::Fence fence,
                                     vk::Semaphore wait, vk::PipelineStageFlags waitStages) const
{
    // Ending and submitting are left to the device, which receives the semaphore and the stages
    // that must wait on it.
    device_->EndAndSubmit(commands, fence, wait, waitStages);
}

void TransferManager::FreeCommands(vk::CommandBuffer commands, std::uint32_t selector) const
{
    // The selector must match the one the buffer was allocated with, so the buffer returns to its
    // own pool.
    device_->GetDevice().freeCommandBuffers(GetCommandPool(selector), commands);
}

vk::CommandPool TransferManager::CreateCommandPool(std::uint32_t selector) const
{
    const QueueFamilyIndices& families = device_->GetQueueFamilies();
    std::uint32_t family = 0;
    // This uses the same precedence as GetCommandPool, so each selector maps to the pool created
    // for it.
    if ((selector & kGraphicsQueueSelector) != 0) {
        family = families.graphicsFamily;
    } else if ((selector & kTransferQueueSelector) != 0) {
        family = families.transferFamily;
    } else {
        throw std::invalid_argument("Unexpected value when creating command pool");
    }
    // The pools are transient and allow per-buffer reset, which suits the one-time buffers
    // allocated and freed for every job.
    return device_->GetDevice().createCommandPool(
        vk::CommandPoolCreateInfo(vk::CommandPoolCreateFlagBits::eTransient |
                                      vk::CommandPoolCreateFlagBits::eResetCommandBuffer,
                                  family));
}

} // namespace cvn
