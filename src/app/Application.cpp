#include "app/Application.h"

#include <spdlog/spdlog.h>

namespace cvn {

Application::Application(std::unique_ptr<Config> cfg) : config(std::move(cfg)) {}

Application::~Application() = default;

void Application::Run()
{
    spdlog::warn("The main loop is not part of this build yet");
}

} // namespace cvn
