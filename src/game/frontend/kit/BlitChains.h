#pragma once
// The kit every 2D screen of the front end is built from: a layout list of
// BlitDescriptors (texture, window position, fade, animation factory, user
// word) turned into a chain of live blits whose head the screen keeps and
// removes to take the screen down; the placement rule from the 512x384 design
// space onto a ScreenLayout; and the scaling of per-frame steps to 30 Hz.
//
// Kept from the arcade: an element whose first Animate returns false ends the
// build (later elements are never made); an element without a factory keeps
// user word -1 whatever its descriptor holds.

#include "core/FrameTimeScale.h"
#include "scene/Blits.h"
#include "scene/ScreenLayout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace cvn {

using BlitAnimationFactory = std::function<std::unique_ptr<BlitAnimation>()>;

// A factory that makes a new default object of the class.
template <typename Animation> [[nodiscard]] BlitAnimationFactory MakeFactory()
{
    return [] {
        return std::unique_ptr<BlitAnimation>(std::make_unique<Animation>());
    };
}

struct BlitDescriptor
{
    std::string_view texture;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t fade = 0;
    BlitAnimationFactory factory;
    std::int32_t user_word = 0;
};

// Builds the list in order; the head, or empty when the first element was
// refused. An empty list raises std::runtime_error "Empty container provided".
std::shared_ptr<Blit> CreateBlitChain(const std::vector<BlitDescriptor>& list);

// Design offsets to window pixels over a layout: lroundf(offset x scale + anchor).
[[nodiscard]] std::int32_t PlaceX(const ScreenLayout& layout, float anchor, float offset);
[[nodiscard]] std::int32_t PlaceY(const ScreenLayout& layout, float anchor, float offset);

} // namespace cvn
