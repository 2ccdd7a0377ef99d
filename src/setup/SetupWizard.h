#pragma once
// The first-run setup: a fixed sequence of message boxes and file dialogs that
// asks for the arcade drive image, the four audio ROMs and, optionally, the
// earlier game's drive image; has the installer check each choice, offering
// a retry after every failure; copies and extracts everything into the data
// folder; and finally records that folder as the assets path, marks the setup
// complete and saves the configuration. Runs on the main thread before any
// window exists.

#include "core/Config.h"
#include "platform/FileDialogBackend.h"
#include "setup/AssetInstaller.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cvn {

class SetupWizard
{
public:
    // Starts the file dialogs; when they cannot start, logs "Unable to
    // initialize NFD" and ends the process with exit code 1.
    explicit SetupWizard(std::unique_ptr<Config>& configHolder,
                         AudioRomChecksums checksums = ShippedAudioRomChecksums());
    ~SetupWizard();
    SetupWizard(const SetupWizard&) = delete;
    SetupWizard& operator=(const SetupWizard&) = delete;

    // True when the setup completed and the user chose to go on. False when
    // the user cancelled (logged with the step), or when the file dialogs
    // failed (then Failed() is true and the program should end with code 1).
    [[nodiscard]] bool Run();
    bool Failed() const { return failed_; }

    // One step; false ends the wizard.
    bool Step();

private:
    bool ShowIntro();
    bool ChooseDrive(AssetId id);
    bool ChooseAudioRoms();
    void AddAudioRom(const std::string& utf8Path);
    void AppendRemainingAudioRoms();
    bool AskForEarlierDrive();
    bool CopyAndExtract();
    bool Complete();
    // What a file dialog's step returns when the user chose nothing: after a
    // cancel the user confirms (ending the wizard) or the step runs again; an
    // error ends it. Nothing when the user chose.
    std::optional<bool> NothingChosen(FileDialogResult result);
    // True when the user confirms the cancel.
    bool ConfirmCancel();
    // Shows the dialogs' error and ends the wizard as failed.
    bool ReportDialogError();
    // An error prompt without Skip: Retry goes to `retryStep`, anything else
    // ends the wizard.
    bool OfferRetry(const std::string& what, const char* question, int32_t retryStep);
    [[nodiscard]] int ShowErrorPrompt(const std::string& what, const char* question, bool skip);
    void AppendFileName(const std::string& name);
    void AppendMessage(std::string_view text);

    std::unique_ptr<Config>& config_;
    int32_t step_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    std::filesystem::path targetFolder_;
    AssetInstaller installer_;
    std::string errorText_;
    FileDialogBackend& fileDialogs_;
};

} // namespace cvn
