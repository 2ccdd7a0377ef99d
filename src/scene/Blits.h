#pragma once
// The 2D screen elements drawn over the world: HUD gauges and digits, menu
// pictures, text cells, movie frames. A Blit is a textured rectangle in window
// coordinates (origin top left) with an optional animation and an optional
// chain of further blits; BlitList holds the live ones in draw order. The game
// writes a blit's fields and then commits them into the render copy, which is
// all the renderer reads. Main thread only; no lock.
//
// Kept from the arcade: source rows count from the texture's bottom edge, and
// the render copy's y is measured upwards from the 4:3 layout's bottom.
// Unlike the arcade: a blit whose texture is not found keeps an invalid handle and is
// drawn with the missing texture; texel coordinates divide by at least 1.

#include "assets/ObjectHandle.h"
#include "assets/TextureInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace cvn {

class Blit;

// Per-frame behaviour of a blit, owned by it.
class BlitAnimation
{
public:
    virtual ~BlitAnimation() = default;
    // Called by the game when it attaches the animation; the base does nothing.
    virtual void Begin(Blit& /*blit*/) {}
    // After the drawable size changed; the base does nothing.
    virtual void Reset(Blit& /*blit*/) {}
    // Once per frame; false takes the blit out of BlitList.
    virtual bool Animate(Blit& blit) = 0;
};

inline constexpr std::uint8_t kSpriteShown = 0;
inline constexpr std::uint8_t kSpriteHidden = 1;
inline constexpr std::uint8_t kSpriteFrozen = 2;
inline constexpr std::uint16_t kSpriteMirrorBit = 0x2;
inline constexpr std::uint16_t kBlitDefaultColour = 0x7FFF;

// The values the renderer reads, refreshed by Blit::Commit.
struct BlitSprite
{
    std::uint8_t fade = 0;
    std::uint8_t state = kSpriteShown;
    std::uint16_t flag_bits = 0;
    float x = 0.0f;
    float y = 0.0f; // upwards from the bottom edge
    float width = -1.0f;
    float height = -1.0f;
    float depth = 0.0f;
    float v_top = 0.0f;
    float v_bottom = 1.0f;
    float u_left = 0.0f;
    float u_right = 1.0f;
    std::uint32_t colour = 0;
    ObjectHandle handle = 0;
    // The name was not found: drawn with the missing texture.
    std::uint8_t texture_missing = 0;
};

class Blit
{
public:
    Blit(std::string_view name, ObjectHandle handle, float x, float y, float width, float height);
    ~Blit();
    Blit(const Blit&) = delete;
    Blit& operator=(const Blit&) = delete;

    // Copies the fields into the render copy.
    void Commit();
    // The texture's record; raises std::runtime_error for an invalid handle.
    [[nodiscard]] const TextureInfo& GetTextureInfo() const;
    // Appends the chain behind the last blit of this blit's chain.
    void AppendToChain(const std::shared_ptr<Blit>& chain);
    // Sheet: a missing name throws and only the handle changes. Otherwise a
    // missing name warns and leaves an invalid handle, and size, depth, fade,
    // source rectangle and colour return to their defaults. Then commits.
    void SetTexture(std::string_view name, bool sheet);
    // SetTexture (not a sheet) of the chosen name when the condition changed.
    void SetTextureIf(bool condition, std::string_view whenTrue, std::string_view whenFalse);
    // Shows one cell of a sprite sheet; false (nothing changed) when the cell
    // does not fit the texture or the cell size is not positive.
    bool SetFrame(std::int32_t cell, std::int32_t cellWidth, std::int32_t cellHeight);
    // Commits when it changes; returns the flag.
    bool SetHidden(bool hide);

    std::string texture;
    ObjectHandle handle;
    float x;
    float y;
    float width;
    float height;
    std::uint8_t hidden = 0;
    std::uint8_t fade = 0;
    std::uint8_t mirror = 0;
    float depth = 0.0f;
    float src_top = -1.0f;
    float src_bottom = -1.0f;
    float src_left = -1.0f;
    float src_right = -1.0f;
    std::unique_ptr<BlitAnimation> animation;
    std::shared_ptr<Blit> next;
    std::int64_t user_word = -1;
    std::int64_t cache_word = -1; // the last condition of SetTextureIf
    std::uint16_t colour = kBlitDefaultColour;
    BlitSprite sprite;

    // Set when the last lookup by name found nothing. Handle 0, which
    // CreateBlit leaves for a missing name, is also texture 0 of loader 0.
    std::uint8_t texture_missing = 0;

    // How many BlitList entries hold this blit.
    std::uint32_t list_entries = 0;
};

using BlitPtr = std::shared_ptr<Blit>;

// The texture's size as the blit coordinates use it (doubled where its size
// flags say so) and its scales; false when the handle names no texture.
struct BlitTextureSize
{
    float width;
    float height;
    float s_scale;
    float t_scale;
};
[[nodiscard]] bool FindBlitTextureSize(ObjectHandle handle, BlitTextureSize& size);

// The live blits in draw order.
[[nodiscard]] const std::list<BlitPtr>& GetBlitList();

// A blit of the named texture (handle 0 when not found; mode 2 throws) at
// (x, y), the texture's size, appended to BlitList.
BlitPtr CreateBlit(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t findMode);
[[nodiscard]] BlitPtr MakeBlit(std::string_view name, ObjectHandle handle, float x, float y,
                               float width, float height);
void AddBlit(const BlitPtr& blit);
// Takes the blit and then each blit of its chain out of the list, searching
// from the start for each; stops at the first one not in the list.
void RemoveBlit(const BlitPtr& blit);
void ClearBlits();
// Walks the live list in order, animating each blit: one removed meanwhile is
// not animated, one appended meanwhile is animated in the same walk, before
// it is first drawn.
void UpdateBlits();
// After the drawable size changed: every animation's Reset.
void ResetBlits();

} // namespace cvn
