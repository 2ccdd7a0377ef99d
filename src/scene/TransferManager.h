#pragma once
// The asynchronous asset loads: the game submits a list of asset folders with
// what to load of them and gets a job id at once; the load worker runs the
// jobs in order and stores their results, which the game polls for and takes
// on the main thread. The manager also owns the two command pools the worker
// records into and its small Vulkan operations.

#include "render/SamplerCache.h"
#include "render/VkeDevice.h"
#include "scene/LoadJob.h"
#include "scene/TransferWorker.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace cvn {

// Queue selectors: Vulkan's queue-flag bits.
inline constexpr std::uint32_t kGraphicsQueueSelector = 1;
inline constexpr std::uint32_t kTransferQueueSelector = 4;

class TransferManager
{
public:
    // Starts the worker; publishes this manager through Get.
    TransferManager(VkeDevice& device, SamplerCache* samplers);
    ~TransferManager();
    TransferManager(const TransferManager&) = delete;
    TransferManager& operator=(const TransferManager&) = delete;

    [[nodiscard]] static TransferManager* Get();

    // Queues the job and returns its id (1, 2, ...; never 0). Never waits for
    // a running job.
    std::int32_t Submit(std::vector<std::string> folders, LoadJobFlags flags);
    [[nodiscard]] bool IsDone(std::int32_t id) const;
    // The stored result, removed; null when there is none.
    [[nodiscard]] std::unique_ptr<LoadResult> Take(std::int32_t id);
    // Stops the worker once; queued jobs never run.
    void Stop();

    // The worker's side.
    [[nodiscard]] bool HasJobs() const;
    [[nodiscard]] std::unique_ptr<LoadJob> PopJob();
    // An id stored already keeps its result; the new one is dropped.
    void StoreResult(std::unique_ptr<LoadResult> result);
    [[nodiscard]] vk::Fence CreateFence(bool signalled) const;
    void ResetFences(std::span<const vk::Fence> fences) const;
    void DestroyFence(vk::Fence fence) const;
    [[nodiscard]] vk::Semaphore CreateSemaphore() const;
    void DestroySemaphore(vk::Semaphore semaphore) const;
    [[nodiscard]] vk::CommandPool GetCommandPool(std::uint32_t selector) const;
    [[nodiscard]] vk::CommandBuffer BeginCommands(std::uint32_t selector) const;
    void SubmitTransfer(vk::CommandBuffer commands, vk::Fence fence, vk::Semaphore signal) const;
    void SubmitGraphics(vk::CommandBuffer commands, vk::Fence fence, vk::Semaphore wait,
                        vk::PipelineStageFlags waitStages) const;
    void FreeCommands(vk::CommandBuffer commands, std::uint32_t selector) const;

    // Tests only.
    TransferWorker& GetWorker() { return worker_; }

private:
    vk::CommandPool CreateCommandPool(std::uint32_t selector) const;

    VkeDevice* device_;
    bool stopped_ = false;
    mutable std::mutex jobLock_;
    mutable std::shared_mutex resultLock_;
    vk::CommandPool transferPool_;
    vk::CommandPool graphicsPool_;
    std::atomic<std::int32_t> nextJobId_{1};
    std::deque<std::unique_ptr<LoadJob>> jobs_;
    std::unordered_map<std::int32_t, std::unique_ptr<LoadResult>> results_;
    TransferWorker worker_;
};

} // namespace cvn
