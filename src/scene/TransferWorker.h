#pragma once
// The load worker: the thread that runs the load jobs one at a time in the
// order they were submitted. Per job it reads each folder into a new,
// unregistered loader, uploads all textures in one batch and all models in a
// second one on the transfer queue (handing them over to the graphics family
// when that is another one), waits for its fences, finishes the textures and
// stores the result.
//
// The worker holds its mutex only while it tests for work and waits, never
// while a job runs, so Submit never waits for a job; Submit and Stop take that
// mutex before they wake it, so no wake-up falls between its test and its
// wait. A job that raises is logged and its result stored as failed; the next
// job runs.

#include "render/DeviceSelection.h"
#include "render/SamplerCache.h"
#include "render/VkeDevice.h"
#include "scene/LoadJob.h"
#include "scene/LoadPlan.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace cvn {

class TransferManager;

class TransferWorker
{
public:
    TransferWorker(TransferManager& owner, VkeDevice& device, SamplerCache* samplers);
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    void Start();
    // Returns after the job in progress, if any, was stored; queued jobs never run.
    void Stop();
    void Notify();
    // False once Stop was asked for.
    [[nodiscard]] bool IsRunning();

    // One job; raises what the loaders and uploads raise.
    [[nodiscard]] std::unique_ptr<LoadResult> RunLoadJob(const LoadJob& job);

    // Tests only: runs on the worker before each job.
    std::function<void(const LoadJob&)> beforeJob;

private:
    void ThreadLoop();
    // The job's result, or its failure.
    std::unique_ptr<LoadResult> RunGuarded(const LoadJob& job);
    void ResetFences();
    void UploadTextures(LoadResult& result, std::vector<std::unique_ptr<VkeBuffer>>& staging);
    void UploadModels(LoadResult& result, std::vector<std::unique_ptr<VkeBuffer>>& staging);
    // Records the release barriers, submits the transfer batch (and the
    // acquire batch across families) and waits for them.
    template <typename Barrier>
    void SubmitPhase(const LoadPhasePlan& plan, vk::CommandBuffer transfer,
                     std::span<const Barrier> release, std::span<const Barrier> acquire,
                     vk::Fence transferFence, vk::Fence graphicsFence, const char* what);
    void FinishTextures(LoadResult& result);
    // The first count of the two fences.
    void WaitForFences(vk::Fence transfer, vk::Fence graphics, std::uint32_t count,
                       const char* what);

    TransferManager* owner_;
    VkeDevice* device_;
    SamplerCache* samplers_;
    QueueFamilyIndices families_;
    bool sameFamily_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    vk::Fence textureTransferFence_;
    vk::Fence textureGraphicsFence_;
    vk::Fence modelTransferFence_;
    vk::Fence modelGraphicsFence_;
    vk::Semaphore transferSemaphore_;
    bool running_ = false; // guarded by mutex_
};

} // namespace cvn
