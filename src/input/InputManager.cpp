#include "input/InputManager.h"

namespace cvn {

InputManager::InputManager(Config* config) : config_(config) {}

InputManager::~InputManager() = default;

void InputManager::BeginFrame() {}

void InputManager::HandleEvent(SDL_Event&) {}

bool InputManager::IsHeld(uint32_t) const
{
    return false;
}

} // namespace cvn
