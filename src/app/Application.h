#pragma once
// Owns every run-time service and runs the main loop.
// (Start-up frame only: the window, device and threads arrive with their work.)

#include "app/Config.h"

#include <memory>

namespace cvn {

class Application
{
public:
    explicit Application(std::unique_ptr<Config> config);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void Run();

    std::unique_ptr<Config> config;
};

} // namespace cvn
