#pragma once
// The front end's view of the asynchronous asset loads: submit a job, ask
// whether it is done, take its result and install what it loaded. By default
// the program's TransferManager and the scene's installer answer; tests put
// in their own service that hands back synthetic results.

#include "scene/LoadJob.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvn {

class LoadJobService
{
public:
    // The job id, 0 when nothing could be queued.
    virtual std::int32_t Submit(std::vector<std::string> folders, LoadJobFlags flags) = 0;
    [[nodiscard]] virtual bool IsDone(std::int32_t id) const = 0;
    [[nodiscard]] virtual std::unique_ptr<LoadResult> Take(std::int32_t id) = 0;
    // Registers the result's folders in order; their loader indices (none for
    // a failed job).
    virtual std::vector<std::int32_t> Install(LoadResult& result) = 0;

protected:
    ~LoadJobService() = default;
};

// Null returns to the TransferManager.
void SetLoadJobService(LoadJobService* service);
[[nodiscard]] LoadJobService& GetLoadJobService();

} // namespace cvn
