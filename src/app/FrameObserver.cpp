#include "app/FrameObserver.h"

#include <utility>

namespace cvn {
namespace {

// Main thread only, as the loop that calls it.
FrameObserver gFrameObserver;

} // namespace

void SetFrameObserver(FrameObserver observer)
{
    gFrameObserver = std::move(observer);
}

bool ObserveFrame()
{
    return !gFrameObserver || gFrameObserver();
}

} // namespace cvn
