#include "core/ForkedChildExit.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

#include <unistd.h>

namespace cvn {
namespace {

pid_t gGameProcess = 0;

// Exit handlers run last registered first: this one comes before everything
// registered or made before it.
void LeaveForkedChild(int status, void*)
{
    if (::getpid() != gGameProcess) {
        ::_exit(status);
    }
}

} // namespace

void EndForkedChildrenAtExit()
{
    if (gGameProcess == ::getpid()) {
        return;
    }
    gGameProcess = ::getpid();
    // The log's registry owns its workers; made first, it is ended after
    // the handler, whenever the log starts.
    static_cast<void>(spdlog::default_logger_raw());
    if (::on_exit(LeaveForkedChild, nullptr) != 0) {
        spdlog::warn("Cannot register the exit handler of forked processes: a message box "
                     "whose display goes away may leave its process behind");
    }
}

} // namespace cvn
