/*
 * Routes the front end's load-job calls to a replaceable service, and falls back to a built-in one
 * over TransferManager when none is set. The built-in one treats a missing manager as an idle
 * worker: Submit returns 0, IsDone reports true and Take returns null. Pollers therefore finish
 * instead of waiting forever.
 */
#include "game/frontend/kit/LoadJobs.h"

#include "scene/TransferManager.h"

namespace cvn {
namespace {

// The program's load worker; without one (no device) nothing is queued.
class TransferService final : public LoadJobService
{
public:
    std::int32_t Submit(std::vector<std::string> folders, LoadJobFlags flags) override
    {
        TransferManager* manager = TransferManager::Get();
        return manager != nullptr ? manager->Submit(std::move(folders), flags) : 0;
    }
    bool IsDone(std::int32_t id) const override
    {
        const TransferManager* manager = TransferManager::Get();
        return manager == nullptr || manager->IsDone(id);
    }
    std::unique_ptr<LoadResult> Take(std::int32_t id) override
    {
        TransferManager* manager = TransferManager::Get();
        return manager != nullptr ? manager->Take(id) : nullptr;
    }
    std::vector<std::int32_t> Install(LoadResult& result) override
    {
        return InstallLoadResult(result);
    }
};

TransferService gTransferService;
LoadJobService* gService = nullptr;

} // namespace

void SetLoadJobService(LoadJobService* service)
{
    gService = service;
}

LoadJobService& GetLoadJobService()
{
    return gService != nullptr ? *gService : gTransferService;
}

} // namespace cvn
