/*
 * Answers the display settings' questions through SDL unless another query is installed:
 * GetDisplayQuery returns the installed one while it is set, else a static SDL-backed instance
 * made on first use.
 */
#include "core/DisplayQuery.h"

#include <SDL.h>

namespace cvn {
namespace {

class SdlDisplayQuery final : public DisplayQuery
{
public:
    int NumDisplays() override { return SDL_GetNumVideoDisplays(); }

    bool GetBounds(int display, DisplayBounds& bounds) override
    {
        SDL_Rect rect{};
        // A nonzero return is SDL's failure; bounds keeps its old value and LastError reads why.
        if (SDL_GetDisplayBounds(display, &rect) != 0) {
            return false;
        }
        bounds = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    bool GetUsableBounds(int display, DisplayBounds& bounds) override
    {
        SDL_Rect rect{};
        if (SDL_GetDisplayUsableBounds(display, &rect) != 0) {
            return false;
        }
        bounds = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    std::string LastError() override { return SDL_GetError(); }
};

DisplayQuery* gInstalledQuery = nullptr;

} // namespace

DisplayQuery& GetDisplayQuery()
{
    static SdlDisplayQuery sdl;
    return gInstalledQuery != nullptr ? *gInstalledQuery : sdl;
}

void SetDisplayQuery(DisplayQuery* query)
{
    gInstalledQuery = query;
}

} // namespace cvn
