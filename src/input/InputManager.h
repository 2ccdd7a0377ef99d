#pragma once
// Owns every input device and answers the game's questions about its controls
// from the active device: the one that last accepted an input event, so any
// connected wheel or pad can be picked up and played. Devices come and go with
// SDL's added and removed events; while none is connected a fallback device
// answers (no bits, values 0, gear 0). The keyboard does not drive the game.
//
// Threads: everything runs on the main thread, except that the simulation tick
// reads the four analog values while it holds the simulation mutex. So the
// device list changes only under that mutex, and the active index is a single
// word. The queries take no lock and allocate nothing.

#include "core/Config.h"
#include "core/InputAction.h"
#include "input/InputDevice.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace cvn {

// "../share/gamecontrollerdb.txt": SDL's controller mapping database beside the
// working folder.
[[nodiscard]] std::filesystem::path DefaultControllerMappingPath();

class InputManager
{
public:
    // Loads the controller mapping database when the file exists (before any
    // device arrives: SDL delivers the devices present at start as events).
    // The manager registers itself for the game (ResetCabinetInputs).
    InputManager(Config* config, std::mutex& simulationMutex,
                 const std::filesystem::path& mappingFile = DefaultControllerMappingPath());
    // Every device writes its mapping back into the configuration.
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // The manager alive now, or null.
    [[nodiscard]] static InputManager* GetRegistered();

    // Start of a main-loop frame, before its events.
    void BeginFrame();
    // Key events go to the keyboard device, hot-plug events add and remove
    // devices, every other event is offered to the devices in order; the first
    // that accepts it becomes the active device.
    void HandleEvent(const SDL_Event& event);

    void AddJoystick(int deviceIndex);
    void RemoveJoystick(SDL_JoystickID id);
    void AddController(int deviceIndex);
    void RemoveController(SDL_JoystickID id);
    // False (and logged) for an invalid index or an instance id already held.
    [[nodiscard]] bool IsNewDevice(int deviceIndex) const;

    [[nodiscard]] const InputDevice& ActiveDevice() const;
    [[nodiscard]] bool IsHeld(ControlBits mask) const
    {
        return (ActiveDevice().Held() & mask) != 0;
    }
    [[nodiscard]] bool IsPressed(ControlBits mask) const
    {
        return (ActiveDevice().Pressed() & mask) != 0;
    }
    [[nodiscard]] bool IsReleased(ControlBits mask) const
    {
        return (ActiveDevice().Released() & mask) != 0;
    }
    [[nodiscard]] ControlBits PressedBits() const { return ActiveDevice().Pressed(); }
    [[nodiscard]] float Accelerator() const { return ActiveDevice().Accelerator(); }
    [[nodiscard]] float Brake() const { return ActiveDevice().Brake(); }
    [[nodiscard]] float Clutch() const { return ActiveDevice().Clutch(); }
    [[nodiscard]] float Wheel() const { return ActiveDevice().Wheel(); }
    [[nodiscard]] uint8_t Gear() const { return ActiveDevice().GetGear(); }
    [[nodiscard]] bool UsesHShifter() const { return ActiveDevice().UsesHShifter(); }

    // Every device back to gear 1.
    void ResetGears();
    // Every game controller with an LED shows the colour.
    void SetLedColour(const std::array<uint8_t, 3>& rgb);
    void SetLedColourRgb(uint8_t red, uint8_t green, uint8_t blue);

    [[nodiscard]] size_t DeviceCount() const { return devices_.size(); }
    [[nodiscard]] const InputDevice& GetDevice(size_t index) const { return *devices_[index]; }
    [[nodiscard]] uint32_t ActiveIndex() const
    {
        return activeIndex_.load(std::memory_order_relaxed);
    }

private:
    void LoadControllerMappings(const std::filesystem::path& path);
    [[nodiscard]] std::optional<size_t> FindDevice(SDL_JoystickID id) const;
    void AppendDevice(std::unique_ptr<InputDevice> device);
    void RemoveDevice(SDL_JoystickID id, std::string_view kind);

    Config* config_;
    std::mutex& simulationMutex_;
    // Destroyed first to last: of two devices sharing an identifier the later
    // one's mapping is the one kept.
    std::vector<std::unique_ptr<InputDevice>> devices_;
    NoneInputDevice fallback_;
    InputDevice keyboard_;
    std::atomic<uint32_t> activeIndex_{0};
};

} // namespace cvn
