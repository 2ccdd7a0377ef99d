#include "setup/SetupWizard.h"

#include "core/MessageDialog.h"
#include "core/UserFolders.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace cvn {

SetupWizard::SetupWizard(std::unique_ptr<Config>& configHolder) : config_(configHolder) {}

SetupWizard::~SetupWizard() = default;

bool SetupWizard::Run()
{
    MessageDialog box{
        DialogKindInformation, "Corvane Setup",
        fmt::format("This build cannot install the game's files yet.\n\nExtract them into "
                    "\"{}\", then set setup_complete = true in \"{}\".",
                    GetDataFolder().string(), config_->file_path.string())};
    box.Show();
    spdlog::info("Setup cancelled");
    return false;
}

} // namespace cvn
