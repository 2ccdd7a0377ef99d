/*
 * Plays back a fixed list of answers split once at construction, one per line. Each dialog call
 * takes the next line through NextAnswer, which writes the dialog's filters and the answer to
 * standard error and sorts the line into Okay, Cancel or Error. next_ only grows, so single and
 * multiple dialogs share one ordered queue. GetError returns the last message set here, which
 * later Okay answers do not clear.
 */
#include "core/UnattendedFileDialogs.h"

#include <cstdio>

namespace cvn {
namespace {

constexpr std::string_view kCancelAnswer = "cancel";
constexpr char kPathSeparator = '|';

std::string Describe(std::span<const FileDialogFilter> filters)
{
    std::string text;
    for (const FileDialogFilter& filter : filters) {
        text += (text.empty() ? "" : ", ") + filter.name + " (" + filter.extensions + ")";
    }
    return text;
}

} // namespace

UnattendedFileDialogBackend::UnattendedFileDialogBackend(std::string_view answers)
{
    // Only one trailing newline is dropped, so "a\nb\n" gives two answers, not a third empty one.
    if (answers.ends_with('\n')) {
        answers.remove_suffix(1);
    }
    // An empty value gives no answers at all, so the first dialog reports that none is left.
    if (answers.empty()) {
        return;
    }
    for (std::string_view line : SplitList(answers, '\n')) {
        // Lines ending in "\r\n" lose the carriage return, so "cancel\r" still cancels.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines_.emplace_back(line);
    }
}

FileDialogResult UnattendedFileDialogBackend::NextAnswer(std::span<const FileDialogFilter> filters,
                                                         std::string& line)
{
    std::string shown = Describe(filters);
    if (next_ >= lines_.size()) {
        std::fprintf(stderr, "[file dialog] %s: no answer left\n", shown.c_str());
        error_ = std::string("No answer is left in ") + kFileDialogAnswersVariable +
                 " for the file dialog";
        return FileDialogResult::Error;
    }
    // The index advances before the checks, so a cancel or an empty answer is used up too.
    line = lines_[next_++];
    std::fprintf(stderr, "[file dialog] %s: %s\n", shown.c_str(), line.c_str());
    if (line == kCancelAnswer) {
        return FileDialogResult::Cancel;
    }
    // An empty line in the middle, as in "a\n\nb", is an error rather than a chosen file.
    if (line.empty()) {
        error_ = std::string("An answer in ") + kFileDialogAnswersVariable + " is empty";
        return FileDialogResult::Error;
    }
    return FileDialogResult::Okay;
}

FileDialogResult UnattendedFileDialogBackend::OpenDialog(std::string& path,
                                                         std::span<const FileDialogFilter> filters)
{
    std::string line;
    FileDialogResult result = NextAnswer(filters, line);
    if (result == FileDialogResult::Okay) {
        path = std::move(line);
    }
    return result;
}

FileDialogResult
UnattendedFileDialogBackend::OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                                std::span<const FileDialogFilter> filters)
{
    std::string line;
    FileDialogResult result = NextAnswer(filters, line);
    if (result == FileDialogResult::Okay) {
        // "x.bin|y.bin" gives two paths, in the order written.
        std::vector<std::string_view> pieces = SplitList(line, kPathSeparator);
        paths =
            std::make_unique<ListedPathSet>(std::vector<std::string>(pieces.begin(), pieces.end()));
    }
    return result;
}

} // namespace cvn
