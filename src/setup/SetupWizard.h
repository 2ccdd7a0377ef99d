#pragma once
// The first-run setup. Until the installer is part of the build it only tells
// the user where the game's files belong.

#include "core/Config.h"

#include <memory>

namespace cvn {

class SetupWizard
{
public:
    explicit SetupWizard(std::unique_ptr<Config>& configHolder);
    ~SetupWizard();
    SetupWizard(const SetupWizard&) = delete;
    SetupWizard& operator=(const SetupWizard&) = delete;

    // True when the setup completed; false when it was cancelled.
    bool Run();

private:
    std::unique_ptr<Config>& config_;
};

} // namespace cvn
