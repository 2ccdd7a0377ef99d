/*
 * Each file dialog goes through Next, which records the mode and filters and then pops the front
 * scripted answer. With no answers left it reports Error. On Okay, the single dialog takes the
 * first path. The multiple dialog wraps the paths in a ListedPathSet, or in a BrokenPathSet when
 * brokenPathSet is set.
 */
#include "support/FakeFileDialogBackend.h"

namespace cvn::test {
namespace {

class BrokenPathSet final : public FileDialogPathSet
{
public:
    // Reports the scripted path count, but every path lookup fails.
    explicit BrokenPathSet(size_t count) : count_(count) {}
    FileDialogResult GetCount(size_t& count) const override
    {
        count = count_;
        return FileDialogResult::Okay;
    }
    FileDialogResult GetPath(size_t, std::string&) const override
    {
        return FileDialogResult::Error;
    }

private:
    size_t count_;
};

} // namespace

FileDialogAnswer FakeFileDialogBackend::Next(bool multiple,
                                             std::span<const FileDialogFilter> filters)
{
    // The call is recorded before the answer is checked, so calls also counts dialogs that found
    // no answer.
    calls.push_back({multiple, {filters.begin(), filters.end()}});
    if (answers.empty()) {
        return {FileDialogResult::Error, {}, false};
    }
    FileDialogAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

FileDialogResult FakeFileDialogBackend::OpenDialog(std::string& path,
                                                   std::span<const FileDialogFilter> filters)
{
    FileDialogAnswer answer = Next(false, filters);
    if (answer.result == FileDialogResult::Okay) {
        // An Okay answer scripted with no paths makes at(0) throw std::out_of_range.
        path = answer.paths.at(0);
    }
    return answer.result;
}

FileDialogResult
FakeFileDialogBackend::OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                          std::span<const FileDialogFilter> filters)
{
    FileDialogAnswer answer = Next(true, filters);
    if (answer.result == FileDialogResult::Okay) {
        if (answer.brokenPathSet) {
            paths = std::make_unique<BrokenPathSet>(answer.paths.size());
        } else {
            paths = std::make_unique<ListedPathSet>(answer.paths);
        }
    }
    return answer.result;
}

} // namespace cvn::test
