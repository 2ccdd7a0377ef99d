#include "platform/ThreadName.h"

#include <pthread.h>

namespace cvn {
namespace {

constexpr size_t kMaxNameBytes = 15;

} // namespace

void SetCurrentThreadName(const std::string& name)
{
    // Longer names are refused outright, so cut them.
    pthread_setname_np(pthread_self(), name.substr(0, kMaxNameBytes).c_str());
}

} // namespace cvn
