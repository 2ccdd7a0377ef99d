/*
 * A level is drawable from three vertices upward. An object with no levels passes, because all_of
 * is true on an empty range.
 */
#include "assets/LoadedObject.h"

#include <algorithm>

namespace cvn {

bool LoadedObject::IsDrawable() const
{
    constexpr std::size_t kMinDrawableVertices = 3;
    return std::all_of(levels.begin(), levels.end(), [](const ObjectLod& level) {
        return level.vertices.size() >= kMinDrawableVertices;
    });
}

} // namespace cvn
