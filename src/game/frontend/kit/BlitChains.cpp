/*
 * Turns a layout list into a singly linked chain of blits joined through next, and maps design
 * offsets onto window pixels. Each element is created and committed, and its animation runs Begin
 * and then a first Animate before the element is linked. A refused element is removed and the
 * build stops, returning the head of what was linked so far, which is null when the first element
 * was refused.
 */
#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"
#include "scene/ObjectLoaderRegistry.h"

#include <cmath>
#include <stdexcept>

namespace cvn {
namespace {

} // namespace

std::shared_ptr<Blit> CreateBlitChain(const std::vector<BlitDescriptor>& list)
{
    if (list.empty()) {
        throw std::runtime_error("Empty container provided");
    }
    std::shared_ptr<Blit> head;
    std::shared_ptr<Blit> last;
    for (const BlitDescriptor& element : list) {
        std::shared_ptr<Blit> blit = CreateBlit(element.texture, element.x, element.y, kFindWarn);
        blit->fade = element.fade;
        blit->Commit();
        if (element.factory) {
            blit->animation = element.factory();
            blit->user_word = element.user_word;
            // A factory that returns null also ends the build, and the blit is removed before
            // linking, so the chain never holds it.
            if (!blit->animation) {
                RemoveBlit(blit);
                return head;
            }
            blit->animation->Begin(*blit);
            // Begin may have dropped the animation (it then stays frozen).
            if (blit->animation && !blit->animation->Animate(*blit)) {
                RemoveBlit(blit);
                return head;
            }
        }
        if (!head) {
            head = blit;
        } else {
            last->next = blit;
        }
        last = std::move(blit);
    }
    return head;
}

std::int32_t PlaceX(const ScreenLayout& layout, float anchor, float offset)
{
    // lroundf rounds halves away from zero: offset 10.5 at scale 1 and anchor 0 places at 11.
    return static_cast<std::int32_t>(std::lroundf(offset * layout.scale_x + anchor));
}

std::int32_t PlaceY(const ScreenLayout& layout, float anchor, float offset)
{
    return static_cast<std::int32_t>(std::lroundf(offset * layout.scale_y + anchor));
}

} // namespace cvn
