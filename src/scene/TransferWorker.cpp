/*
 * Runs load jobs on a thread of its own. ThreadLoop sleeps on wake_ until the manager has jobs or
 * Stop clears running_, then pops one job at a time and stores either its result or a failed
 * result carrying the error. A job first loads each folder on the CPU, then uploads decoded
 * textures and built meshes through the manager's transfer pool. When the transfer and graphics
 * families differ, a second submission on the graphics queue waits on a semaphore and acquires
 * ownership. Start creates four fences and one semaphore, which every job reuses after resetting
 * them, and each upload phase waits on its fences before returning.
 */
#include "scene/TransferWorker.h"

#include "scene/LoadPlan.h"
#include "scene/ObjectMesh.h"
#include "scene/TransferManager.h"

#include <spdlog/spdlog.h>

#include <array>
#include <exception>
#include <limits>
#include <optional>
#include <span>

namespace cvn {

namespace {

constexpr std::uint64_t kWaitForever = std::numeric_limits<std::uint64_t>::max();

// A command buffer of one of the manager's pools, freed however the job ends.
class PoolCommands
{
public:
    // The buffer is begun in the constructor and freed in the destructor with the same selector,
    // so an exception anywhere in a phase still returns it to its pool.
    PoolCommands(const TransferManager& owner, std::uint32_t selector)
        : owner_(owner), selector_(selector), commands_(owner.BeginCommands(selector))
    {
    }
    ~PoolCommands() { owner_.FreeCommands(commands_, selector_); }
    PoolCommands(const PoolCommands&) = delete;
    PoolCommands& operator=(const PoolCommands&) = delete;

    vk::CommandBuffer Get() const { return commands_; }

private:
    const TransferManager& owner_;
    std::uint32_t selector_;
    vk::CommandBuffer commands_;
};

// The two overloads put the barriers in the image slot or the buffer slot of pipelineBarrier,
// which lets SubmitPhase stay generic over the barrier type.
void RecordBarriers(vk::CommandBuffer commands, vk::PipelineStageFlags from,
                    vk::PipelineStageFlags to, std::span<const vk::ImageMemoryBarrier> barriers)
{
    commands.pipelineBarrier(from, to, {}, {}, {}, barriers);
}

void RecordBarriers(vk::CommandBuffer commands, vk::PipelineStageFlags from,
                    vk::PipelineStageFlags to, std::span<const vk::BufferMemoryBarrier> barriers)
{
    commands.pipelineBarrier(from, to, {}, {}, barriers, {});
}

} // namespace

// sameFamily_ is fixed here and decides, for every job, whether ownership is released and acquired
// across families.
TransferWorker::TransferWorker(TransferManager& owner, VkeDevice& device, SamplerCache* samplers)
    : owner_(&owner), device_(&device), samplers_(samplers), families_(device.GetQueueFamilies()),
      sameFamily_(families_.graphicsFamily == families_.transferFamily)
{
}

TransferWorker::~TransferWorker()
{
    // Stop joins the thread first, so no job is still waiting on these fences or on the semaphore
    // when they are destroyed.
    Stop();
    for (const vk::Fence fence :
         {textureTransferFence_, textureGraphicsFence_, modelTransferFence_, modelGraphicsFence_}) {
        owner_->DestroyFence(fence);
    }
    owner_->DestroySemaphore(transferSemaphore_);
}

void TransferWorker::Start()
{
    const std::lock_guard lock(mutex_);
    // A second Start while running does nothing, so the fences and the thread are not created
    // twice.
    if (running_) {
        return;
    }
    running_ = true;
    // The fences are made here, before the thread can use them or Stop can
    // destroy them.
    textureTransferFence_ = owner_->CreateFence(false);
    textureGraphicsFence_ = owner_->CreateFence(false);
    modelTransferFence_ = owner_->CreateFence(false);
    modelGraphicsFence_ = owner_->CreateFence(false);
    transferSemaphore_ = owner_->CreateSemaphore();
    thread_ = std::thread(&TransferWorker::ThreadLoop, this);
}

void TransferWorker::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        // running_ is cleared under the mutex, so the worker's predicate cannot miss it between
        // its test and its wait.
        running_ = false;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        // A job already running finishes before join returns. Queued jobs are left unrun, because
        // the loop returns before popping. A second Stop finds nothing to join.
        thread_.join();
    }
}

void TransferWorker::Notify()
{
    // Taking the mutex orders this wake-up after the worker's test or before
    // it: never between the test and the wait.
    {
        const std::lock_guard lock(mutex_);
    }
    wake_.notify_one();
}

bool TransferWorker::IsRunning()
{
    const std::lock_guard lock(mutex_);
    return running_;
}

void TransferWorker::ThreadLoop()
{
    for (;;) {
        std::unique_ptr<LoadJob> job;
        {
            std::unique_lock lock(mutex_);
            // The predicate runs under mutex_ and takes the manager's job lock inside it through
            // HasJobs.
            wake_.wait(lock, [this] { return !running_ || owner_->HasJobs(); });
            if (!running_) {
                return;
            }
            job = owner_->PopJob();
        }
        // PopJob returns null when the queue is empty, and the loop simply waits again.
        if (job == nullptr) {
            continue;
        }
        // beforeJob is an optional hook that runs on the worker thread, outside the mutex, before
        // each job.
        if (beforeJob) {
            beforeJob(*job);
        }
        // A result is stored even for a failed job, so polling its id always ends.
        owner_->StoreResult(RunGuarded(*job));
    }
}

std::unique_ptr<LoadResult> TransferWorker::RunGuarded(const LoadJob& job)
{
    std::string error;
    try {
        // Any exception, standard or not, becomes a result carrying the job's id and flags with
        // failed set and the message, and the thread keeps running.
        return RunLoadJob(job);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    spdlog::error("Load job {:d} failed: {}", job.id, error);
    auto failed = std::make_unique<LoadResult>();
    failed->id = job.id;
    failed->flags = job.flags;
    failed->failed = true;
    failed->error = std::move(error);
    return failed;
}

std::unique_ptr<LoadResult> TransferWorker::RunLoadJob(const LoadJob& job)
{
    auto result = std::make_unique<LoadResult>();
    result->id = job.id;
    result->flags = job.flags;
    // assets[i] belongs to folders[i], and every folder gets an entry whatever the flags.
    result->assets.resize(job.folders.size());
    for (std::size_t i = 0; i < job.folders.size(); ++i) {
        // Each folder gets its own ObjectLoader. Its directory is always read, while objects and
        // texture decoding depend on their flags.
        auto loader = std::make_unique<ObjectLoader>(0, job.folders[i], false);
        loader->LoadDirectory();
        if ((job.flags & kLoadModels) != 0) {
            loader->LoadAllObjects();
        }
        if ((job.flags & kLoadTextures) != 0) {
            loader->GetTextureLoader().DecodeAll();
        }
        result->assets[i].loader = std::move(loader);
    }

    // Destroyed when the job ends, after every wait, or as it unwinds.
    std::vector<std::unique_ptr<VkeBuffer>> staging;
    // StagingCount only sizes the reservation; buffers are pushed as each phase records.
    staging.reserve(result->StagingCount(job.flags));
    // The fences come signalled from the previous job and must be unsignalled before their
    // submissions.
    ResetFences();
    if ((job.flags & kLoadTextures) != 0) {
        // Textures are uploaded and waited on before models, and each phase uses its own pair of
        // fences.
        UploadTextures(*result, staging);
    }
    if ((job.flags & kLoadModels) != 0) {
        UploadModels(*result, staging);
    }
    // The count is kept in the result before the buffers are destroyed, and both phases have
    // already waited on their fences.
    result->stagingBuffers = staging.size();
    staging.clear();
    // Without kLoadKeepTexels, the CPU copies are dropped once the textures are on the GPU.
    if ((job.flags & kLoadKeepTexels) == 0) {
        for (LoadedAsset& asset : result->assets) {
            asset.loader->FreeTextureTexels();
        }
    }
    return result;
}

void TransferWorker::ResetFences()
{
    const std::array fences{textureTransferFence_, textureGraphicsFence_, modelTransferFence_,
                            modelGraphicsFence_};
    owner_->ResetFences(fences);
}

void TransferWorker::UploadTextures(LoadResult& result,
                                    std::vector<std::unique_ptr<VkeBuffer>>& staging)
{
    const LoadPhasePlan plan = PlanLoadPhase(LoadPhase::Textures, sameFamily_);
    const std::uint64_t count = result.TextureCount();
    std::vector<vk::ImageMemoryBarrier> toTransfer;
    std::vector<vk::ImageMemoryBarrier> release;
    std::vector<vk::ImageMemoryBarrier> acquire;
    toTransfer.reserve(count);
    release.reserve(count);
    if (plan.acquireOnGraphics) {
        acquire.reserve(count);
    }
    // firstStaging[i] is where asset i's staging buffers begin, so the recording loop reads
    // staging[firstStaging[i] + j]. With 3 textures in asset 0 and 2 in asset 1 it holds {0, 3},
    // and texture 1 of asset 1 copies from staging[4].
    std::vector<std::size_t> firstStaging(result.assets.size(), 0);
    const PoolCommands transfer(*owner_, kTransferQueueSelector);

    for (std::size_t i = 0; i < result.assets.size(); ++i) {
        LoadedAsset& asset = result.assets[i];
        TextureLoader& textures = asset.loader->GetTextureLoader();
        // asset.textures matches the loader's texture slots one to one.
        asset.textures.resize(static_cast<std::size_t>(textures.GetTextureCount()));
        firstStaging[i] = staging.size();
        for (std::size_t j = 0; j < asset.textures.size(); ++j) {
            const TextureEntry& entry = textures.GetEntrySlot(static_cast<std::int32_t>(j));
            auto texture = std::make_unique<VkeTexture>(*device_);
            staging.push_back(texture->CreateStaging(entry));
            // After CreateStaging: the barrier names the image it made.
            toTransfer.push_back(texture->BarrierToTransferDst());
            asset.textures[j] = std::move(texture);
        }
    }
    // A single barrier moves every new image into the transfer layout before any copy is recorded.
    transfer.Get().pipelineBarrier(vk::PipelineStageFlagBits::eTopOfPipe,
                                   vk::PipelineStageFlagBits::eTransfer, {}, {}, {}, toTransfer);
    for (std::size_t i = 0; i < result.assets.size(); ++i) {
        LoadedAsset& asset = result.assets[i];
        TextureLoader& textures = asset.loader->GetTextureLoader();
        for (std::size_t j = 0; j < asset.textures.size(); ++j) {
            const VkeTexture& texture = *asset.textures[j];
            texture.RecordCopy(textures.GetEntrySlot(static_cast<std::int32_t>(j)), transfer.Get(),
                               *staging[firstStaging[i] + j]);
            // With separate families this is the release half of an ownership transfer from
            // transfer to graphics; the matching acquire is queued for the graphics submission.
            release.push_back(texture.BarrierToShaderRead(sameFamily_, families_.transferFamily,
                                                          families_.graphicsFamily));
            if (plan.acquireOnGraphics) {
                acquire.push_back(texture.OwnershipAcquireBarrier(families_.transferFamily,
                                                                  families_.graphicsFamily));
            }
        }
    }
    SubmitPhase<vk::ImageMemoryBarrier>(plan, transfer.Get(), release, acquire,
                                        textureTransferFence_, textureGraphicsFence_,
                                        "Failed while waiting for texture transfer fences");
    // Views and samplers are made only after SubmitPhase has waited on the fences.
    FinishTextures(result);
}

void TransferWorker::UploadModels(LoadResult& result,
                                  std::vector<std::unique_ptr<VkeBuffer>>& staging)
{
    const LoadPhasePlan plan = PlanLoadPhase(LoadPhase::Models, sameFamily_);
    // Each object needs at most two staging buffers, for vertices and indices, so twice the object
    // count bounds the barriers.
    const std::uint64_t count = 2 * result.ObjectCount();
    std::vector<vk::BufferMemoryBarrier> release;
    std::vector<vk::BufferMemoryBarrier> acquire;
    release.reserve(count);
    if (plan.acquireOnGraphics) {
        acquire.reserve(count);
    }
    const PoolCommands transfer(*owner_, kTransferQueueSelector);
    for (LoadedAsset& asset : result.assets) {
        ObjectLoader& loader = *asset.loader;
        asset.models.resize(static_cast<std::size_t>(loader.GetObjectCount()));
        for (std::size_t j = 0; j < asset.models.size(); ++j) {
            const LoadedObject& object = loader.GetObjectSlot(static_cast<std::int32_t>(j));
            // A skipped object leaves models[j] null, so models stays indexed by object slot.
            if (!object.IsDrawable()) {
                continue;
            }
            ObjectMesh mesh;
            BuildObjectMesh(mesh, loader, object);
            if (!mesh.HasVertices()) {
                continue; // nothing to upload: such an object draws nothing
            }
            auto model = std::make_unique<ObjectModel>(*device_);
            ObjectModel::StagingBuffers buffers = model->RecordUpload(
                std::move(mesh), transfer.Get(), sameFamily_, families_.transferFamily,
                families_.graphicsFamily, release, acquire);
            staging.push_back(std::move(buffers.vertices));
            // Only meshes with indices produce a second staging buffer.
            if (buffers.indices != nullptr) {
                staging.push_back(std::move(buffers.indices));
            }
            asset.models[j] = std::move(model);
        }
    }
    SubmitPhase<vk::BufferMemoryBarrier>(plan, transfer.Get(), release, acquire,
                                         modelTransferFence_, modelGraphicsFence_,
                                         "Failed while waiting for object model transfer fences");
}

template <typename Barrier>
void TransferWorker::SubmitPhase(const LoadPhasePlan& plan, vk::CommandBuffer transfer,
                                 std::span<const Barrier> release, std::span<const Barrier> acquire,
                                 vk::Fence transferFence, vk::Fence graphicsFence, const char* what)
{
    // The release barriers go on the transfer buffer after the copies, from the transfer stage to
    // the plan's release stage.
    RecordBarriers(transfer, vk::PipelineStageFlagBits::eTransfer, plan.releaseStage, release);
    // The semaphore is signalled only when the plan says so, while the graphics submission below
    // always waits on transferSemaphore_.
    owner_->SubmitTransfer(transfer, transferFence,
                           plan.signalSemaphore ? transferSemaphore_ : vk::Semaphore());
    // Freed after the wait, or after the queues drained when the wait failed.
    std::optional<PoolCommands> graphics;
    try {
        if (plan.acquireOnGraphics) {
            graphics.emplace(*owner_, kGraphicsQueueSelector);
            RecordBarriers(graphics->Get(), vk::PipelineStageFlagBits::eTopOfPipe, plan.waitStage,
                           acquire);
            owner_->SubmitGraphics(graphics->Get(), graphicsFence, transferSemaphore_,
                                   plan.waitStage);
        }
        // plan.fencesWaited sets how many of the transfer and graphics fences, in that order, are
        // waited for.
        WaitForFences(transferFence, graphicsFence, plan.fencesWaited, what);
    } catch (...) {
        // The batches may still run: the staging buffers and command buffers
        // must outlive them.
        device_->GetTransferQueue()->WaitIdle();
        device_->GetGraphicsQueue()->WaitIdle();
        throw;
    }
}

void TransferWorker::FinishTextures(LoadResult& result)
{
    for (LoadedAsset& asset : result.assets) {
        TextureLoader& textures = asset.loader->GetTextureLoader();
        for (std::size_t j = 0; j < asset.textures.size(); ++j) {
            VkeTexture& texture = *asset.textures[j];
            // The layout is recorded as shader-read to match the barriers that have already
            // executed.
            texture.SetLayout(vk::ImageLayout::eShaderReadOnlyOptimal);
            texture.CreateImageView(vk::ImageViewType::e2D);
            vk::SamplerCreateInfo info{};
            VkeTexture::SamplerInfoFromFlags(info,
                                             textures.GetEntrySlot(static_cast<std::int32_t>(j)));
            // The sampler settings come from the entry's flags, and the sampler itself from the
            // shared cache.
            texture.CreateSampler(*samplers_, info);
            texture.UpdateDescriptorInfo();
        }
    }
}

void TransferWorker::WaitForFences(vk::Fence transfer, vk::Fence graphics, std::uint32_t count,
                                   const char* what)
{
    // The wait covers the first count entries, all of them required: count 1 waits for the
    // transfer fence alone, and 2 waits for both.
    const std::array fences{transfer, graphics};
    // Other failures raise the bindings' exception.
    const vk::Result waited = device_->GetDevice().waitForFences(
        vk::ArrayProxy<const vk::Fence>(count, fences.data()), VK_TRUE, kWaitForever);
    // With no time limit, eTimeout is the only result returned without an exception, so it is
    // turned into one that carries the phase's message.
    if (waited == vk::Result::eTimeout) {
        throw vk::SystemError(vk::make_error_code(waited), what);
    }
}

} // namespace cvn
