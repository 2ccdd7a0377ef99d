#include "audio/AudioCommandDispatcher.h"

namespace cvn {
namespace {

AudioCommandDispatcher* gDispatcher = nullptr;

} // namespace

AudioCommandDispatcher::AudioCommandDispatcher()
{
    gDispatcher = this;
}

AudioCommandDispatcher::~AudioCommandDispatcher()
{
    gDispatcher = nullptr;
}

AudioCommandDispatcher* AudioCommandDispatcher::Get()
{
    return gDispatcher;
}

} // namespace cvn
