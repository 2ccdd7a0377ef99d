#pragma once
// File dialogs answered from a script instead of shown: each dialog takes the
// next answer and is recorded with its filters.

#include "core/FileDialogs.h"

#include <vector>

namespace cvn::test {

struct FileDialogAnswer
{
    FileDialogResult result = FileDialogResult::Okay;
    std::vector<std::string> paths;
    // A multiple choice whose set then fails to give its paths.
    bool brokenPathSet = false;
};

struct FileDialogCall
{
    bool multiple = false;
    std::vector<FileDialogFilter> filters;
};

class FakeFileDialogBackend final : public FileDialogBackend
{
public:
    FakeFileDialogBackend() { SetFileDialogBackend(this); }
    ~FakeFileDialogBackend() override { SetFileDialogBackend(nullptr); }

    FileDialogResult Init() override { return initResult; }
    void Quit() override { ++quits; }
    FileDialogResult OpenDialog(std::string& path,
                                std::span<const FileDialogFilter> filters) override;
    FileDialogResult OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                        std::span<const FileDialogFilter> filters) override;
    std::string GetError() override { return "scripted failure"; }

    // Consumed front to back; with none left a dialog reports an error.
    std::vector<FileDialogAnswer> answers;
    std::vector<FileDialogCall> calls;
    FileDialogResult initResult = FileDialogResult::Okay;
    int quits = 0;

private:
    FileDialogAnswer Next(bool multiple, std::span<const FileDialogFilter> filters);
};

} // namespace cvn::test
