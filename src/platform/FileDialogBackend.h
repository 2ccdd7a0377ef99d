#pragma once
// The native file dialogs the first-run setup asks for the arcade's files
// with: the few calls it makes (start, stop, choose one file, choose several,
// read the chosen set, the last error), behind one interface so that a test or
// an unattended run can answer them in place of the toolkit. Strings handed
// back are owned by the caller, so nothing needs freeing by hand.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// What every call reports.
enum class FileDialogResult : int
{
    Error = 0,
    Okay = 1,   // the user chose a file (or files)
    Cancel = 2, // the user closed the dialog without choosing
};

// One entry of a dialog's file-type list: a name and its extensions,
// comma-separated and without dots ("raw,bin").
struct FileDialogFilter
{
    std::string name;
    std::string extensions;
};

// The pieces of a list such as a filter's extensions ("raw,bin": "raw", "bin");
// an empty text is one empty piece.
std::vector<std::string_view> SplitList(std::string_view text, char separator);

// The files a multiple-choice dialog returned.
class FileDialogPathSet
{
public:
    virtual ~FileDialogPathSet() = default;
    virtual FileDialogResult GetCount(size_t& count) const = 0;
    // A UTF-8 path.
    virtual FileDialogResult GetPath(size_t index, std::string& path) const = 0;
};

// A path set held as a list.
class ListedPathSet final : public FileDialogPathSet
{
public:
    explicit ListedPathSet(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    FileDialogResult GetCount(size_t& count) const override;
    FileDialogResult GetPath(size_t index, std::string& path) const override;

private:
    std::vector<std::string> paths_;
};

class FileDialogBackend
{
public:
    virtual ~FileDialogBackend() = default;
    // Before the first dialog; Okay when dialogs can be shown.
    virtual FileDialogResult Init() = 0;
    // After the last dialog.
    virtual void Quit() = 0;
    // One file; on Okay `path` holds it (UTF-8).
    virtual FileDialogResult OpenDialog(std::string& path,
                                        std::span<const FileDialogFilter> filters) = 0;
    // One or more files; on Okay `paths` holds them.
    virtual FileDialogResult OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                                std::span<const FileDialogFilter> filters) = 0;
    // The text of the last error.
    virtual std::string GetError() = 0;
};

} // namespace cvn
