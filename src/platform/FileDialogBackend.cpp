/*
 * Splits separator lists and holds a chosen path set in a vector. SplitList yields one piece more
 * than there are separators: "a,,b" gives "a", "", "b", and "a," gives "a", "".
 */
#include "platform/FileDialogBackend.h"

namespace cvn {

std::vector<std::string_view> SplitList(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    while (true) {
        size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 1);
    }
}

FileDialogResult ListedPathSet::GetCount(size_t& count) const
{
    count = paths_.size();
    return FileDialogResult::Okay;
}

FileDialogResult ListedPathSet::GetPath(size_t index, std::string& path) const
{
    // On an out-of-range index, path is left untouched.
    if (index >= paths_.size()) {
        return FileDialogResult::Error;
    }
    path = paths_[index];
    return FileDialogResult::Okay;
}

} // namespace cvn
