/*
 * Owns the connected devices, registers itself as the manager ResetCabinetInputs will publish, and
 * dispatches SDL events. Keys go to the built-in keyboard device, hot-plug events add or remove
 * devices, and any other event is offered to each device in connection order. The first device
 * that accepts it becomes the active one that the game reads. Because the simulation thread reads
 * the device list under the simulation mutex, every change to the list takes that mutex, and the
 * active index is a relaxed atomic. While no device is connected, reads go to the empty fallback
 * device.
 */
#include "input/InputManager.h"

#include "input/CabinetInputs.h"
#include "input/ControllerInputDevice.h"
#include "input/JoystickInputDevice.h"

#include <spdlog/spdlog.h>

#include <system_error>

namespace cvn {
namespace {

// Only one manager can be registered; each constructor overwrites the previous one.
InputManager* gRegisteredInputManager = nullptr;

} // namespace

std::filesystem::path DefaultControllerMappingPath()
{
    // A relative path, resolved against the working directory.
    return std::filesystem::path("..") / "share" / "gamecontrollerdb.txt";
}

InputManager::InputManager(Config* config, std::mutex& simulationMutex,
                           const std::filesystem::path& mappingFile)
    : config_(config), simulationMutex_(simulationMutex), fallback_(*config),
      keyboard_(*config, "Keyboard", kNoInstanceId)
{
    LoadControllerMappings(mappingFile);
    // Registration happens only after the mappings are loaded, so a manager published later by
    // ResetCabinetInputs already knows them.
    gRegisteredInputManager = this;
}

InputManager::~InputManager()
{
    // Each global is cleared only if it still points at this instance, so a newer manager stays
    // registered.
    if (gRegisteredInputManager == this) {
        gRegisteredInputManager = nullptr;
    }
    if (gInputManager == this) {
        gInputManager = nullptr;
    }
    // Devices are destroyed here in list order, before the keyboard and fallback members, so each
    // one writes its mapping back first.
    for (std::unique_ptr<InputDevice>& device : devices_) {
        device.reset();
    }
}

InputManager* InputManager::GetRegistered()
{
    return gRegisteredInputManager;
}

void InputManager::LoadControllerMappings(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload cannot throw; a missing or unreadable path just leaves SDL's
    // built-in mappings.
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    // The 1 makes SDL free the RW stream; a negative count on failure is not logged.
    const int count =
        SDL_GameControllerAddMappingsFromRW(SDL_RWFromFile(path.string().c_str(), "rb"), 1);
    if (count >= 0) {
        spdlog::info("SDL: Loaded {:d} controller mappings", count);
    }
}

void InputManager::BeginFrame()
{
    keyboard_.BeginFrame();
    for (const std::unique_ptr<InputDevice>& device : devices_) {
        device->BeginFrame();
    }
}

void InputManager::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The keyboard is not in devices_, so key events never change the active index.
        static_cast<void>(keyboard_.HandleEvent(event));
        return;
    case SDL_JOYDEVICEADDED:
        AddJoystick(event.jdevice.which);
        return;
    case SDL_JOYDEVICEREMOVED:
        RemoveJoystick(event.jdevice.which);
        return;
    case SDL_CONTROLLERDEVICEADDED:
        AddController(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        RemoveController(event.cdevice.which);
        return;
    default:
        break;
    }
    // Devices are scanned in connection order, and the first one that accepts the event becomes
    // the active device.
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i]->HandleEvent(event)) {
            activeIndex_.store(static_cast<uint32_t>(i), std::memory_order_relaxed);
            return;
        }
    }
}

void InputManager::AddJoystick(int deviceIndex)
{
    // A device SDL treats as a game controller is always added through AddController, never as a
    // joystick.
    if (SDL_IsGameController(deviceIndex) == SDL_TRUE) {
        // SDL sends a pad's controller event before its joystick event, so the pad
        // is usually here already. One that became a controller only through the
        // mapping file after SDL reported it gets no controller event at all.
        if (!FindDevice(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
            AddController(deviceIndex);
        }
        return;
    }
    // Invalid or already known instance ids are not added a second time.
    if (!IsNewDevice(deviceIndex)) {
        return;
    }
    const SDL_JoystickType type = SDL_JoystickGetDeviceType(deviceIndex);
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    const char* name = joystick != nullptr ? SDL_JoystickName(joystick) : nullptr;
    if (name == nullptr) {
        spdlog::error("SDL: Error while opening joystick: {}", SDL_GetError());
        if (joystick != nullptr) {
            SDL_JoystickClose(joystick);
        }
        return;
    }
    std::unique_ptr<InputDevice> device;
    // Only SDL's wheel type gets the wheel device; every other joystick becomes generic.
    if (type == SDL_JOYSTICK_TYPE_WHEEL) {
        device = std::make_unique<WheelInputDevice>(*config_, name, joystick);
        spdlog::info("SDL: Added wheel and pedal joystick \"{}\" (ID: {:d})", device->GetName(),
                     device->GetInstanceId());
    } else {
        device = std::make_unique<GenericJoystickInputDevice>(*config_, name, joystick);
        spdlog::info("SDL: Added generic joystick \"{}\" (ID: {:d})", device->GetName(),
                     device->GetInstanceId());
    }
    AppendDevice(std::move(device));
}

void InputManager::AddController(int deviceIndex)
{
    if (SDL_IsGameController(deviceIndex) != SDL_TRUE || !IsNewDevice(deviceIndex)) {
        return;
    }
    const char* name = SDL_GameControllerNameForIndex(deviceIndex);
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    // On failure nothing is added, and a controller that did open is closed again.
    if (name == nullptr || controller == nullptr) {
        spdlog::error("SDL: Error while opening game controller: {}", SDL_GetError());
        if (controller != nullptr) {
            SDL_GameControllerClose(controller);
        }
        return;
    }
    auto device = std::make_unique<ControllerInputDevice>(*config_, name, controller);
    spdlog::info("SDL: Added controller \"{}\" (ID: {:d})", device->GetName(),
                 device->GetInstanceId());
    AppendDevice(std::move(device));
}

void InputManager::RemoveJoystick(SDL_JoystickID id)
{
    RemoveDevice(id, "joystick");
}

void InputManager::RemoveController(SDL_JoystickID id)
{
    RemoveDevice(id, "controller");
}

bool InputManager::IsNewDevice(int deviceIndex) const
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // An invalid index yields instance id -1, which is reported and refused.
    if (id == kNoInstanceId) {
        spdlog::error("SDL: Received an invalid joystick index when attempting to determine if "
                      "it was already detected: {}",
                      deviceIndex);
        return false;
    }
    if (const std::optional<size_t> index = FindDevice(id)) {
        spdlog::warn("SDL: Attempted to add an input device that already existed. Ignoring... "
                     "(ID: {}, Name: \"{}\")",
                     id, devices_[*index]->GetName());
        return false;
    }
    return true;
}

std::optional<size_t> InputManager::FindDevice(SDL_JoystickID id) const
{
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i]->GetInstanceId() == id) {
            return i;
        }
    }
    return std::nullopt;
}

void InputManager::AppendDevice(std::unique_ptr<InputDevice> device)
{
    // The simulation thread reads devices_ while holding this mutex, so the push_back, which may
    // reallocate, must not happen during that read.
    std::lock_guard lock(simulationMutex_);
    devices_.push_back(std::move(device));
}

void InputManager::RemoveDevice(SDL_JoystickID id, std::string_view kind)
{
    if (id == kNoInstanceId) {
        return;
    }
    const std::optional<size_t> index = FindDevice(id);
    if (!index) {
        spdlog::warn("SDL: Received remove event for input that was never added previously (ID: "
                     "{:d})",
                     id);
        return;
    }
    spdlog::info("SDL: Removed {} \"{}\" (ID: {:d})", kind, devices_[*index]->GetName(), id);
    std::unique_ptr<InputDevice> removed;
    {
        std::lock_guard lock(simulationMutex_);
        removed = std::move(devices_[*index]);
        devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(*index));
        // Only this thread writes the index, so the readers never have to.
        if (activeIndex_.load(std::memory_order_relaxed) >= devices_.size()) {
            activeIndex_.store(0, std::memory_order_relaxed);
        }
    }
    // Outside the lock: the device writes its mapping back and closes its handles.
}

const InputDevice& InputManager::ActiveDevice() const
{
    // An empty list answers with the fallback: no bits, zero values and gear 0.
    if (devices_.empty()) {
        return fallback_;
    }
    const uint32_t index = activeIndex_.load(std::memory_order_relaxed);
    // The bound is checked again, so an out-of-range index still reads device 0.
    return *devices_[index < devices_.size() ? index : 0];
}

void InputManager::ResetGears()
{
    // Every connected device returns to gear 1; the keyboard and the fallback are not touched.
    for (const std::unique_ptr<InputDevice>& device : devices_) {
        device->ResetGear();
    }
}

void InputManager::SetLedColour(const std::array<uint8_t, 3>& rgb)
{
    SetLedColourRgb(rgb[0], rgb[1], rgb[2]);
}

void InputManager::SetLedColourRgb(uint8_t red, uint8_t green, uint8_t blue)
{
    // Each device decides for itself: the base class ignores the colour, and a controller sets its
    // LED only if it has one.
    for (const std::unique_ptr<InputDevice>& device : devices_) {
        device->SetLed(red, green, blue);
    }
}

} // namespace cvn
