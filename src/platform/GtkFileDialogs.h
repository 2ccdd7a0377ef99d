#pragma once
// The file dialogs on this platform: GTK 3's file chooser, as native dialog
// libraries use on Linux. Local files only; several files at once when asked.

#include "platform/FileDialogBackend.h"

#include <functional>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace cvn {

// A GTK pattern matching `extension` in any case: "chd" gives "*.[cC][hH][dD]"
// (GTK 3 compares patterns case-sensitively).
std::string CaseInsensitivePattern(std::string_view extension);

class GtkFileDialogBackend final : public FileDialogBackend
{
public:
    // Starts GTK once per process (it cannot be stopped again), keeping the C
    // locale as it is: GTK would switch it to the user's, which changes how
    // corvane.toml's numbers are written. Without a display this is an Error.
    FileDialogResult Init() override;
    void Quit() override {}
    FileDialogResult OpenDialog(std::string& path,
                                std::span<const FileDialogFilter> filters) override;
    FileDialogResult OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                        std::span<const FileDialogFilter> filters) override;
    std::string GetError() override { return error_; }

    // Tests stand in for the user here: the hook receives each chooser dialog
    // once it runs, and answers it with gtk_dialog_response.
    using ChooserHook = std::function<void(GtkWidget* dialog)>;
    void SetChooserHook(ChooserHook hook) { hook_ = std::move(hook); }

private:
    FileDialogResult Run(bool multiple, std::span<const FileDialogFilter> filters,
                         std::vector<std::string>& paths);

    std::string error_;
    ChooserHook hook_;
};

} // namespace cvn
