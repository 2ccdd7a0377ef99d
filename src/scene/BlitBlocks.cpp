/*
 * Turns each blit's sprite into a uniform block of four screen corners and four texture
 * coordinates, and writes it into a block span at the blit's list position. Sprite positions,
 * given in full-layout pixels, are mapped to normalised device coordinates. Texture coordinates
 * are scaled by the texture's aspect and its own scales.
 */
#include "scene/BlitBlocks.h"

#include "scene/ScreenLayout.h"

#include <algorithm>

namespace cvn {

namespace {

constexpr float kTexelUnits = 256.0f;

float ToNdc(float value, float extent)
{
    // For example, with extent 640: 0 maps to -1, 320 to 0 and 640 to 1.
    return value / extent * 2.0f - 1.0f;
}

} // namespace

BlitUbo MakeBlitUbo(const BlitSprite& sprite, const BlitTextureSize& texture)
{
    const float wf = gScreenLayoutFull.width;
    const float hf = gScreenLayoutFull.height;
    // A negative size means the texture's own size scaled by the 4:3 layout.
    const float width =
        sprite.width < 0.0f ? texture.width * gScreenLayout43.scale_x : sprite.width;
    const float height =
        sprite.height < 0.0f ? texture.height * gScreenLayout43.scale_y : sprite.height;
    const float left = ToNdc(sprite.x, wf);
    const float top = ToNdc(sprite.y, hf);
    const float right = ToNdc(sprite.x + width, wf);
    const float bottom = ToNdc(sprite.y - height, hf);

    // For example, a 512 x 256 texture gives a = 2, so uScale = 256 * s_scale and vScale = 128 *
    // t_scale. A zero height falls back to a = 1.
    const float a = texture.height > 0.0f ? texture.width / texture.height : 1.0f;
    const float uScale = kTexelUnits * std::min(1.0f, a) * texture.s_scale;
    const float vScale = kTexelUnits * (a > 1.0f ? 1.0f / a : 1.0f) * texture.t_scale;
    float startU = sprite.u_left;
    float endU = sprite.u_right;
    // Mirroring swaps the horizontal ends before scaling.
    if ((sprite.flag_bits & kSpriteMirrorBit) != 0) {
        std::swap(startU, endU);
    }
    startU *= uScale;
    endU *= uScale;
    const float vTop = sprite.v_top * vScale;
    const float vBottom = sprite.v_bottom * vScale;

    BlitUbo ubo{};
    ubo.corners = {Vec2{left, top}, Vec2{right, top}, Vec2{left, bottom}, Vec2{right, bottom}};
    ubo.texCoords = {Vec2{startU, vTop}, Vec2{endU, vTop}, Vec2{startU, vBottom},
                     Vec2{endU, vBottom}};
    return ubo;
}

void WriteBlitBlocks(const std::list<BlitPtr>& blits, BlockSpan blocks,
                     const BlitTextureSize& missing)
{
    std::uint32_t position = 0;
    for (const BlitPtr& blit : blits) {
        // Hidden blits still advance the position, so each block slot stays tied to its blit's
        // list position.
        if (position >= kMaxDrawnBlits) {
            return;
        }
        if (blit->sprite.state != kSpriteHidden) {
            BlitTextureSize size{};
            if (blit->sprite.texture_missing != 0 ||
                !FindBlitTextureSize(blit->sprite.handle, size)) {
                size = missing;
            }
            blocks.Write(position, MakeBlitUbo(blit->sprite, size));
        }
        ++position;
    }
}

} // namespace cvn
