/*
 * Walks the player through choosing the drive images and audio ROMs, then has the installer copy
 * and extract them into the data folder and records that folder in the settings. Run calls Step
 * until it returns false. Step dispatches on step_, which it advances by one before the handler
 * runs, so a handler that changes nothing moves on to the next step, and one that fails lands on
 * the error step right after it. Handlers jump by assigning step_ and collect problems in
 * errorText_, which the error prompt shows and then clears. finished_ and failed_ tell Run how the
 * loop ended.
 */
#include "setup/SetupWizard.h"

#include "core/ChoiceDialog.h"
#include "core/FileDialogs.h"
#include "core/MessageDialog.h"
#include "core/UserFolders.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr int kDialogsFailedExitCode = 1;

// Each error step directly follows the step whose failure it reports, because Step has already
// advanced step_ when the handler runs; reordering these breaks every failure path.
enum : int32_t
{
    StepIntro = 0,
    StepMainDrive = 1,
    StepMainDriveError = 2,
    StepAudioRoms = 3,
    StepAudioRomsError = 4,
    StepAskEarlierDrive = 5,
    StepEarlierDrive = 6,
    StepEarlierDriveError = 7,
    StepCopyAndExtract = 8,
    StepCopyAndExtractError = 9,
    StepComplete = 10,
};

// These are the values Show returns for each button, and handlers compare against them, so each
// must stay distinct.
enum ButtonId : int
{
    ButtonCancel = 1,
    ButtonNo = 2,
    ButtonYes = 4,
    ButtonContinue = 5,
    ButtonSkip = 6,
    ButtonRetry = 7,
};

const DialogButton kCancel{"Cancel", ButtonCancel, kButtonEscapeDefault};
const DialogButton kNo{"No", ButtonNo, kButtonEscapeDefault};
const DialogButton kYes{"Yes", ButtonYes, kButtonReturnDefault};
const DialogButton kContinue{"Continue", ButtonContinue, kButtonReturnDefault};
const DialogButton kSkip{"Skip", ButtonSkip, 0};
const DialogButton kRetry{"Retry", ButtonRetry, kButtonReturnDefault};

constexpr const char* kSetupTitle = "Corvane Setup";

const std::array<FileDialogFilter, 2> kMainDriveFilters = {
    FileDialogFilter{"tidekeep CHD", "chd"}, FileDialogFilter{"tidekeep Raw HD", "raw,bin"}};
const std::array<FileDialogFilter, 2> kEarlierDriveFilters = {
    FileDialogFilter{"tidash CHD", "chd"}, FileDialogFilter{"tidash Raw HD", "raw,bin"}};
const std::array<FileDialogFilter, 1> kAudioRomFilters = {
    FileDialogFilter{"Audio ROM", "u62,u61,u53,u49"}};

constexpr std::array<AssetId, 4> kAudioRoms = {AssetAudioU62, AssetAudioU61, AssetAudioU53,
                                               AssetAudioU49};

// The closing box names this many of the files extracted short; the log
// names them all.
constexpr size_t kShortFilesShown = 5;

constexpr const char* kUnreadableDrive =
    "Failed to read a drive image that was chosen earlier:\n\n";

constexpr const char* kUnknownAudioRom =
    "Unable to determine the specific audio ROM file provided. Please have the file extension "
    "match the associated chip's label.";

// The chip of an audio ROM file by its extension in any case: ".u62" and
// ".U62" name the same chip, ".u6" and ".u620" none.
std::optional<AssetId> AudioRomOfExtension(const fs::path& path)
{
    // The first of the four ROMs whose file name has this extension wins; a file with no extension
    // gives an empty string, which matches a ROM only if that ROM's name has no extension either.
    std::string extension = LowerCaseExtension(path);
    for (AssetId id : kAudioRoms) {
        if (extension == fs::path(AudioRomFileName(id)).extension().string()) {
            return id;
        }
    }
    return std::nullopt;
}

std::string IntroText(const fs::path& targetFolder)
{
    return "To play Corvane, Tidewater Dash: The Keep assets are required. This includes the "
           "following files:\n\nA copy of Tidewater Dash: The Keep arcade hard drive "
           "(\"tidekeep\" CHD or raw binary copy)\nAll four Audio ROMs as files: \"audio.u62\", "
           "\"audio.u61\", \"audio.u53\", \"audio.u49\"\n\nOptionally, a copy of the original "
           "Tidewater Dash hard drive (\"tidash\") adds the white color option to the original 8 "
           "cars.\n\nOnce their locations have been specified, the necessary files will be "
           "extracted or copied to the following folder:\n\n" +
           targetFolder.string() +
           "\n\nIf these are all available, click continue to begin specifying their locations "
           "or cancel to quit the setup process.";
}

// The closing box's word on files extracted short: a short dpath.rom, say,
// fails only at race load, far from the setup that wrote it.
std::string ShortFilesNotice(const std::vector<ShortFile>& files)
{
    // The singular and plural wording differ in more than the count, hence two texts.
    const bool one = files.size() == 1;
    std::string text =
        one ? "\n\n1 file on the drive holds less data than its size says. It was extracted "
              "short, and the game may fail to load it:\n"
            : fmt::format("\n\n{} files on the drive hold less data than their size says. They "
                          "were extracted short, and the game may fail to load them:\n",
                          files.size());
    // Example: seven short files list the first five here and end with "and 2 more".
    for (size_t i = 0; i < files.size() && i < kShortFilesShown; ++i) {
        text += "\n" + files[i].path;
    }
    if (files.size() > kShortFilesShown) {
        text +=
            fmt::format("\nand {} more (the log lists them all)", files.size() - kShortFilesShown);
    }
    return text;
}

void LogShortFiles(const std::vector<ShortFile>& files)
{
    std::string list;
    // Every short file goes into one comma-separated line, each with its stated size and the bytes
    // written for it; unlike the closing box, there is no cap.
    for (const ShortFile& file : files) {
        list += fmt::format("{}{} ({} bytes, {} written)", list.empty() ? "" : ", ", file.path,
                            file.extracted.size, file.extracted.written);
    }
    spdlog::warn("Files extracted short, their extents on the drive holding less than their size "
                 "({}): {}",
                 files.size(), list);
}

} // namespace

SetupWizard::SetupWizard(std::unique_ptr<Config>& configHolder, AudioRomChecksums checksums)
    : config_(configHolder), targetFolder_(GetDataFolder()),
      installer_(targetFolder_, std::move(checksums)), fileDialogs_(GetFileDialogBackend())
{
    // A failed init ends the process with exit code 1 rather than throwing; the log is flushed
    // first so both lines are kept.
    if (fileDialogs_.Init() != FileDialogResult::Okay) {
        spdlog::error("Unable to initialize NFD");
        spdlog::error("NFD Error: {}", fileDialogs_.GetError());
        spdlog::default_logger()->flush();
        std::exit(kDialogsFailedExitCode);
    }
}

SetupWizard::~SetupWizard()
{
    // Pairs with the Init in the constructor, which either succeeded or exited the process.
    fileDialogs_.Quit();
}

bool SetupWizard::Run()
{
    // All the work happens in Step; the loop ends only when a handler returns false.
    while (Step()) {
    }
    // finished_ is set only by the closing box's Continue, and failed_ only by a dialog error, so
    // a false with neither set is the player's cancel.
    if (finished_) {
        return true;
    }
    if (failed_) {
        spdlog::error("Setup ended at step {}: the file dialogs failed", step_);
    } else {
        // This is usually "<empty>", because each error prompt clears errorText_ once it has been
        // shown.
        spdlog::info("User cancelled setup at step {}. Error message content: {}", step_,
                     errorText_.empty() ? "<empty>" : errorText_);
    }
    return false;
}

bool SetupWizard::Step()
{
    // Post-increment: step_ already names the following step while the handler runs, so a handler
    // only assigns step_ to jump, and --step_ repeats the current step.
    const int32_t step = step_++;
    switch (step) {
    case StepIntro:
        return ShowIntro();
    case StepMainDrive:
        return ChooseDrive(AssetMainDrive);
    // Reached after the main drive failed to verify; Retry goes back to its file dialog, and
    // anything else ends setup.
    case StepMainDriveError:
        return OfferRetry("verifying the provided \"tidekeep\" drive content",
                          "Would you like to try a different file?", StepMainDrive);
    case StepAudioRoms:
        return ChooseAudioRoms();
    // Sources already verified stay in the installer, so a retry only needs the missing ROMs.
    case StepAudioRomsError:
        return OfferRetry("verifying the provided Audio ROMs",
                          "Any valid files do not need to be reselected. Would you like to "
                          "specify additional files?",
                          StepAudioRoms);
    case StepAskEarlierDrive:
        return AskForEarlierDrive();
    case StepEarlierDrive:
        return ChooseDrive(AssetEarlierDrive);
    case StepEarlierDriveError:
        // Unlike the other error steps, this one offers Skip, since the earlier drive is optional:
        // Skip installs without it, and Retry reopens its file dialog.
        switch (ShowErrorPrompt("verifying the provided \"tidash\" drive content",
                                "Would you like to try a different file?", true)) {
        case ButtonSkip:
            step_ = StepCopyAndExtract;
            return true;
        case ButtonRetry:
            step_ = StepEarlierDrive;
            return true;
        default:
            return false;
        }
    case StepCopyAndExtract:
        return CopyAndExtract();
    // A retry runs every group again from the room check, on top of whatever earlier attempts
    // already wrote.
    case StepCopyAndExtractError:
        return OfferRetry("copying or extracting files to the target directory",
                          "Would you like to retry the copy and extraction process? If not, any "
                          "files successfully copied will remain.",
                          StepCopyAndExtract);
    case StepComplete:
        return Complete();
    default:
        throw std::runtime_error("Invalid setup step");
    }
}

bool SetupWizard::ShowIntro()
{
    // Any result except Cancel continues.
    ChoiceDialog intro(DialogKindNone, kSetupTitle, IntroText(targetFolder_), {kCancel, kContinue});
    return intro.Show() != ButtonCancel;
}

bool SetupWizard::ChooseDrive(AssetId id)
{
    // One handler serves both drives; the filters and the next step depend on which drive it is.
    const bool main = id == AssetMainDrive;
    std::string chosen;
    if (std::optional<bool> ended = NothingChosen(
            fileDialogs_.OpenDialog(chosen, main ? kMainDriveFilters : kEarlierDriveFilters))) {
        return *ended;
    }
    fs::path path(chosen);
    // On success the error step is skipped: the main drive moves to the audio ROMs, and the
    // earlier drive goes straight to the copy. On failure step_ stays at the error step after this
    // one, which shows the name and the installer's message collected here.
    if (installer_.Verify(id, path)) {
        installer_.AddSource(id, path);
        step_ = main ? StepAudioRoms : StepCopyAndExtract;
    } else {
        AppendFileName(path.filename().string());
        AppendMessage(installer_.Message());
    }
    return true;
}

bool SetupWizard::ChooseAudioRoms()
{
    std::unique_ptr<FileDialogPathSet> chosen;
    if (std::optional<bool> ended =
            NothingChosen(fileDialogs_.OpenDialogMultiple(chosen, kAudioRomFilters))) {
        return *ended;
    }
    // A set that cannot give its paths is as broken as a dialog that failed.
    size_t count = 0;
    if (chosen == nullptr || chosen->GetCount(count) != FileDialogResult::Okay) {
        return ReportDialogError();
    }
    // One unreadable path aborts the whole set as a dialog error, even if earlier paths in it were
    // already added.
    for (size_t index = 0; index < count; ++index) {
        std::string path;
        if (chosen->GetPath(index, path) != FileDialogResult::Okay) {
            return ReportDialogError();
        }
        AddAudioRom(path);
    }
    // Checks all four ROMs, counting those added on earlier rounds and not just in this selection.
    bool complete = true;
    for (AssetId id : kAudioRoms) {
        complete = complete && installer_.HasSource(id);
    }
    if (complete) {
        step_ = StepAskEarlierDrive;
    } else {
        // step_ is left at StepAudioRomsError, whose prompt shows the per-file messages and this
        // list.
        AppendRemainingAudioRoms();
    }
    return true;
}

void SetupWizard::AddAudioRom(const std::string& utf8Path)
{
    fs::path path(utf8Path);
    std::optional<AssetId> id = AudioRomOfExtension(path);
    // A file whose extension names no ROM is reported but not verified, and the remaining files
    // still get their turn.
    if (!id) {
        AppendFileName(path.filename().string());
        AppendMessage(kUnknownAudioRom);
        return;
    }
    if (installer_.Verify(*id, path)) {
        installer_.AddSource(*id, path);
    } else {
        AppendFileName(path.filename().string());
        AppendMessage(installer_.Message());
    }
}

void SetupWizard::AppendRemainingAudioRoms()
{
    // Example: with the first two ROMs added, this appends a blank line, then "There are 2 Audio
    // ROMs remaining: " and the other two names separated by commas; with three added, it reads
    // "There is 1 Audio ROM remaining: " and one name.
    std::string names;
    size_t missing = 0;
    for (AssetId id : kAudioRoms) {
        if (!installer_.HasSource(id)) {
            names += (missing++ == 0 ? "" : ", ") + std::string(AudioRomFileName(id));
        }
    }
    if (!errorText_.empty()) {
        errorText_ += "\n\n";
    }
    errorText_ += "There ";
    errorText_ += missing == 1 ? "is 1" : fmt::format("are {}", missing);
    errorText_ += " Audio ROM";
    errorText_ += missing == 1 ? "" : "s";
    errorText_ += " remaining: " + names;
}

bool SetupWizard::AskForEarlierDrive()
{
    ChoiceDialog question(DialogKindInformation, kSetupTitle,
                          "Do you possess a copy of the original Tidewater Dash as a CHD or raw "
                          "binary copy?\n\nThis is an optional item and is not required.",
                          {kNo, kYes});
    // Only No skips the earlier drive; any other result leaves step_ at StepEarlierDrive.
    if (question.Show() == ButtonNo) {
        step_ = StepCopyAndExtract;
    }
    return true;
}

bool SetupWizard::CopyAndExtract()
{
    struct Group
    {
        const char* failure;
        std::function<void()> work;
    };
    // The groups run in order and stop at the first throw, so later groups do not run; each
    // group's text heads the error the prompt shows.
    const Group groups[] = {
        // Before anything is written: a disk that fills half-way would leave
        // a mix of old and new files behind.
        {"Failed to find room for the game's files in user directory:\n\n",
         [&] {
             installer_.CheckRoom();
         }},
        {"Failed to create target folder in user directory:\n\n",
         [&] {
             installer_.CreateTargetFolder();
         }},
        {"Failed to copy Audio ROMs to target folder in user directory:\n\n",
         [&] {
             for (AssetId id : kAudioRoms) {
                 installer_.CopyAudioRom(id);
             }
         }},
        {"Failed to extract game assets and copy them to target folder in user directory:\n\n",
         [&] {
             installer_.Extract(AssetMainDrive);
             // The earlier drive is extracted only if a verified source was added for it.
             if (installer_.HasSource(AssetEarlierDrive)) {
                 installer_.Extract(AssetEarlierDrive);
             }
         }},
    };
    for (const Group& group : groups) {
        try {
            group.work();
        } catch (const std::exception& e) {
            // A drive moved or damaged since it was chosen is the drive's
            // fault, whichever group found it.
            AppendMessage(dynamic_cast<const DriveImageUnreadable*>(&e) != nullptr
                              ? kUnreadableDrive
                              : group.failure);
            // The exception's text follows the heading, and returning true leaves step_ at
            // StepCopyAndExtractError.
            errorText_ += e.what();
            return true;
        }
    }
    step_ = StepComplete;
    return true;
}

bool SetupWizard::Complete()
{
    // Logged first: the save below may fail.
    const std::vector<ShortFile> shortFiles = installer_.ShortFiles();
    if (!shortFiles.empty()) {
        LogShortFiles(shortFiles);
    }
    // Saved before the box: the setup is complete whatever the answer.
    config_->assets_path = targetFolder_;
    config_->setup_complete = true;
    std::string text = "Setup is complete. The game can now start.";
    // TrySave gives back a fault text instead of throwing, so a failed save still shows the
    // closing box, with the failure added to it.
    if (const std::optional<std::string> fault = config_->TrySave()) {
        text += fmt::format("\n\nThe settings could not be saved ({}), so the next start will "
                            "run the setup again.",
                            *fault);
    }
    if (!shortFiles.empty()) {
        text += ShortFilesNotice(shortFiles);
    }
    ChoiceDialog done(DialogKindInformation, kSetupTitle, text, {kCancel, kContinue});
    // Returns false in every case so the loop ends; Continue makes Run report success, while
    // Cancel makes it return false even though the settings are already saved.
    finished_ = done.Show() == ButtonContinue;
    return false;
}

std::optional<bool> SetupWizard::NothingChosen(FileDialogResult result)
{
    // nullopt means a path was chosen and the caller goes on; any value is what the caller's Step
    // returns right away.
    switch (result) {
    case FileDialogResult::Okay:
        return std::nullopt;
    case FileDialogResult::Cancel:
        // A confirmed cancel returns false with failed_ unset, which Run logs as the player's
        // cancel.
        if (ConfirmCancel()) {
            return false;
        }
        // The same dialog again.
        --step_;
        return true;
    default:
        return ReportDialogError();
    }
}

bool SetupWizard::ConfirmCancel()
{
    ChoiceDialog confirm(DialogKindWarning, kSetupTitle,
                         "Are you sure you want to cancel the setup process?", {kRetry, kCancel});
    // Only an explicit Cancel confirms; Retry or any other result reopens the dialog.
    return confirm.Show() == ButtonCancel;
}

bool SetupWizard::ReportDialogError()
{
    std::string error = fileDialogs_.GetError();
    spdlog::error("NFD Error: {}", error);
    MessageDialog box{DialogKindError, "Corvane Error",
                      "An unrecoverable error occurred while attempting to open a file "
                      "dialog:\n\n" +
                          error};
    box.Show();
    // Marks the end as a failure, so Run logs it as such and not as a cancel.
    failed_ = true;
    return false;
}

bool SetupWizard::OfferRetry(const std::string& what, const char* question, int32_t retryStep)
{
    // Any button except Retry ends setup as a cancel.
    if (ShowErrorPrompt(what, question, false) != ButtonRetry) {
        return false;
    }
    step_ = retryStep;
    return true;
}

int SetupWizard::ShowErrorPrompt(const std::string& what, const char* question, bool skip)
{
    ChoiceDialog prompt(
        DialogKindError, "Corvane Setup Error",
        "There was an error while " + what + ":\n\n" + errorText_ + "\n\n" + question, {kCancel});
    if (skip) {
        prompt.AddButton(kSkip);
    }
    prompt.AddButton(kRetry);
    int result = prompt.Show();
    // Cleared after showing, so the next round starts with fresh messages; the old text has
    // already appeared in the box.
    errorText_.clear();
    return result;
}

void SetupWizard::AppendFileName(const std::string& name)
{
    if (!errorText_.empty()) {
        errorText_ += '\n';
    }
    // Together with AppendMessage, this builds entries like "a.chd: message" separated by
    // newlines: each name after the first starts a new line, and its message follows after a
    // space.
    errorText_ += name + ":";
}

void SetupWizard::AppendMessage(std::string_view text)
{
    if (!errorText_.empty()) {
        errorText_ += ' ';
    }
    errorText_ += text;
}

} // namespace cvn
