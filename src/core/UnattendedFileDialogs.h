#pragma once
// File dialogs for unattended runs: each dialog takes the next line of its
// answers, in order: the chosen file, the files of a multiple choice separated
// by "|", or "cancel". Every dialog is written to standard error with its
// answer. With no line left a dialog reports an error, so that a run which
// keeps retrying a step comes to an end.

#include "platform/FileDialogBackend.h"

#include <optional>
#include <string_view>
#include <vector>

namespace cvn {

// Where the program takes the answers from.
inline constexpr const char* kFileDialogAnswersVariable = "CORVANE_FILE_DIALOG_ANSWERS";

class UnattendedFileDialogBackend final : public FileDialogBackend
{
public:
    // One answer per line.
    explicit UnattendedFileDialogBackend(std::string_view answers);

    FileDialogResult Init() override { return FileDialogResult::Okay; }
    void Quit() override {}
    FileDialogResult OpenDialog(std::string& path,
                                std::span<const FileDialogFilter> filters) override;
    FileDialogResult OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                        std::span<const FileDialogFilter> filters) override;
    std::string GetError() override { return error_; }

private:
    // The next answer, cancel taken out: Okay with the line, Cancel or Error.
    FileDialogResult NextAnswer(std::span<const FileDialogFilter> filters, std::string& line);

    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::string error_;
};

} // namespace cvn
