#include "core/FileCalls.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace cvn {
namespace {

FileCalls gCalls{::read, ::fsync, ::statvfs};

} // namespace

const FileCalls& CurrentFileCalls()
{
    return gCalls;
}

FileCalls ReplaceFileCalls(const FileCalls& calls)
{
    const FileCalls old = gCalls;
    gCalls = calls;
    return old;
}

} // namespace cvn
