/*
 * Keeps the global list of live blits in draw order and turns each blit's game-side fields into
 * the sprite record the renderer reads. Game code writes a Blit's fields and then calls Commit,
 * either directly or through SetTexture, SetFrame and SetHidden. Texture sizes for the source
 * rectangle come from the texture records by handle. AddBlit, RemoveBlit and ClearBlits keep each
 * blit's list_entries in step with its entries. UpdateBlits walks the list once per frame to run
 * animations, and a shared walk state, adjusted by Erase, keeps that walk off erased entries.
 */
#include "scene/Blits.h"

#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace cvn {

namespace {

// Bit 0 of a texture record's size flags: its width and height count double in blit coordinates.
constexpr std::uint8_t kDoubledSizeFlag = 0x1;
constexpr std::uint16_t kKeptFlagBits = 0x5; // bits 0 and 2
// CreateBlit's handle for a name not found; texture_missing, not the handle, is what marks the
// blit.
constexpr ObjectHandle kNotFound = 0;

std::list<BlitPtr> gBlitList;

// Where UpdateBlits stands in the live list: the last entry it visited that is
// still listed, or the list's front. An entry erased while an animation runs
// moves the walk back to the entry before it, so the walk goes on after the
// entries still listed and reaches the blits appended meanwhile.
struct BlitWalk
{
    // True only inside UpdateBlits; Erase adjusts the walk only then.
    bool active = false;
    // True when the walk must restart at the list's front because no entry it visited remains
    // before the next one.
    bool at_front = false;
    std::list<BlitPtr>::iterator last;
};
BlitWalk gWalk;

// Both the loader index and the texture index must be non-negative.
bool ValidHandle(ObjectHandle handle)
{
    return GetHandleLoaderIndex(handle) >= 0 && GetHandleIndex(handle) >= 0;
}

// 1 - row / (H - 1), or the default for a negative row.
float RowToV(float row, float height, float whenWhole)
{
    // Example: row 0 of a 64-row texture gives v 1, row 63 gives 0; with height 0 the divisor is
    // clamped to 1.
    return row < 0.0f ? whenWhole : 1.0f - row / std::max(height - 1.0f, 1.0f);
}

float ColumnToU(float column, float width, float whenWhole)
{
    // Column 63 of a 64-wide texture gives 1; a negative column means the whole width, 0 on the
    // left and 1 on the right.
    return column < 0.0f ? whenWhole : column / std::max(width - 1.0f, 1.0f);
}

// Linear search by address; a blit listed twice is found at its first entry.
std::list<BlitPtr>::iterator Find(const Blit* blit)
{
    return std::find_if(gBlitList.begin(), gBlitList.end(),
                        [blit](const BlitPtr& entry) { return entry.get() == blit; });
}

void Erase(std::list<BlitPtr>::iterator at)
{
    // If the walk's last-visited entry is erased, the walk steps back to the entry before it, or
    // to the front when it was first, so the entry after it is still reached next.
    if (gWalk.active && !gWalk.at_front && at == gWalk.last) {
        gWalk.at_front = at == gBlitList.begin();
        if (!gWalk.at_front) {
            gWalk.last = std::prev(at);
        }
    }
    // Decremented before the erase, which may destroy the list's last reference to the blit.
    --(*at)->list_entries;
    gBlitList.erase(at);
}

} // namespace

bool FindBlitTextureSize(ObjectHandle handle, BlitTextureSize& size)
{
    // An invalid handle returns false and leaves size untouched.
    if (!ValidHandle(handle)) {
        return false;
    }
    try {
        const TextureInfo& info = cvn::GetTextureInfo(handle);
        // Example: a 64x32 record with bit 0 set gives 128x64.
        const float doubled = (info.size_flags & kDoubledSizeFlag) != 0 ? 2.0f : 1.0f;
        size = {info.width * doubled, info.height * doubled, info.s_scale, info.t_scale};
        return true;
    } catch (const std::exception&) {
        return false; // a released loader or a damaged folder: drawn as missing
    }
}

Blit::Blit(std::string_view name, ObjectHandle textureHandle, float left, float top, float w,
           float h)
    : texture(name), handle(textureHandle), x(left), y(top), width(w), height(h)
{
    sprite.x = x;
    sprite.y = y;
    Commit();
}

Blit::~Blit() = default;

void Blit::Commit()
{
    sprite.handle = handle;
    sprite.x = x;
    // Window y counts down from the top and the sprite's y counts up from the 4:3 layout's bottom:
    // y 0 becomes the layout height.
    sprite.y = gScreenLayout43.height - y;
    sprite.width = width;
    sprite.height = height;
    // Without a texture the rows and columns divide by 1.
    BlitTextureSize size{0.0f, 0.0f, 0.0f, 0.0f};
    // A missing texture leaves the size at zero, so negative source edges fall back to the whole
    // texture and any other row or column divides by 1.
    if (texture_missing == 0) {
        (void)FindBlitTextureSize(handle, size);
    }
    sprite.v_top = RowToV(src_top, size.height, 0.0f);
    sprite.v_bottom = RowToV(src_bottom, size.height, 1.0f);
    sprite.u_left = ColumnToU(src_left, size.width, 0.0f);
    sprite.u_right = ColumnToU(src_right, size.width, 1.0f);
    sprite.colour = colour;
    sprite.texture_missing = texture_missing;
    // A frozen sprite keeps its state, fade and depth; position, size, texture coordinates, colour
    // and flags still follow the fields.
    if (sprite.state != kSpriteFrozen) {
        sprite.state = hidden != 0 ? kSpriteHidden : kSpriteShown;
        sprite.fade = fade;
        // A negative depth keeps the last committed depth.
        if (depth >= 0.0f) {
            sprite.depth = depth;
        }
    }
    // Mirror sets the mirror bit; otherwise only bits 0 and 2 survive, so the mirror bit and any
    // others are cleared.
    if (mirror != 0) {
        sprite.flag_bits |= kSpriteMirrorBit;
    } else {
        sprite.flag_bits &= kKeptFlagBits;
    }
}

const TextureInfo& Blit::GetTextureInfo() const
{
    // Throws rather than return the record for handle 0, which a missing name leaves and which
    // also names texture 0 of loader 0.
    if (texture_missing != 0 || !ValidHandle(handle)) {
        throw std::runtime_error("Blit \"" + texture + "\" has no texture");
    }
    return cvn::GetTextureInfo(handle);
}

void Blit::AppendToChain(const std::shared_ptr<Blit>& chain)
{
    Blit* last = this;
    while (last->next != nullptr) {
        last = last->next.get();
    }
    last->next = chain;
}

void Blit::SetTexture(std::string_view name, bool sheet)
{
    texture = name;
    if (sheet) {
        // A sheet lookup throws on a missing name, so reaching the next line means it was found.
        handle = FindLoadedTexture(name, kFindThrow)->handle;
        texture_missing = 0;
    } else {
        const TextureEntry* entry = FindLoadedTexture(name, kFindWarn);
        handle = entry != nullptr ? entry->handle : kNoObjectHandle;
        texture_missing = entry == nullptr ? 1 : 0;
        width = -1.0f;
        height = -1.0f;
        depth = 0.0f;
        fade = 0;
        // Source edges of -1 make Commit map the whole texture.
        src_top = src_bottom = src_left = src_right = -1.0f;
        colour = kBlitDefaultColour;
    }
    Commit();
}

void Blit::SetTextureIf(bool condition, std::string_view whenTrue, std::string_view whenFalse)
{
    // cache_word holds 0 or 1 here; its initial -1 matches neither, so the first call always sets
    // the texture.
    const std::int64_t word = condition ? 1 : 0;
    if (word == cache_word) {
        return;
    }
    cache_word = word;
    SetTexture(condition ? whenTrue : whenFalse, false);
}

bool Blit::SetFrame(std::int32_t cell, std::int32_t cellWidth, std::int32_t cellHeight)
{
    BlitTextureSize size{};
    // A missing or zero-width texture is looked up again by name as a sheet, which throws if the
    // name is still not loaded.
    if (texture_missing != 0 || !FindBlitTextureSize(handle, size) || size.width == 0.0f) {
        SetTexture(texture, true);
        if (!FindBlitTextureSize(handle, size)) {
            return false;
        }
    }
    if (cell < 0 || cellWidth <= 0 || cellHeight <= 0) {
        return false;
    }
    const TextureInfo& info = cvn::GetTextureInfo(handle);
    const std::int32_t wt = info.width;
    const std::int32_t ht = info.height;
    // n is the number of cells in a row; a cell wider than the texture gives 0 and fails.
    const std::int32_t n = wt / cellWidth;
    if (n == 0) {
        return false;
    }
    width = gScreenLayout43.scale_x * static_cast<float>(cellWidth);
    height = gScreenLayout43.scale_y * static_cast<float>(cellHeight);
    // Example: a 256x128 texture with 64x32 cells has n 4; cell 5 is row 1, column 1, giving
    // src_top 95, src_bottom 64, src_left 64, src_right 127.
    const std::int32_t row = cell / n;
    const std::int32_t column = cell % n;
    src_top = static_cast<float>(ht - cellHeight * row - 1);
    src_bottom = src_top - static_cast<float>(cellHeight) + 1.0f;
    // Mirrored, columns count from the right and the leftover wt % cellWidth is skipped on the
    // left: 250 wide with 64-wide cells gives n 3, and column 0 starts at 58 + 128 = 186.
    const std::int32_t left =
        mirror != 0 ? wt % cellWidth + cellWidth * (n - column - 1) : cellWidth * column;
    src_left = static_cast<float>(left);
    src_right = src_left + static_cast<float>(cellWidth) - 1.0f;
    Commit();
    return true;
}

bool Blit::SetHidden(bool hide)
{
    const std::uint8_t value = hide ? 1 : 0;
    // Commits only on a change, so repeated calls with the same flag do no work.
    if (value != hidden) {
        hidden = value;
        Commit();
    }
    return hidden != 0;
}

const std::list<BlitPtr>& GetBlitList()
{
    return gBlitList;
}

BlitPtr CreateBlit(std::string_view name, std::int32_t x, std::int32_t y, std::int32_t findMode)
{
    const TextureEntry* entry = FindLoadedTexture(name, findMode);
    BlitPtr blit = MakeBlit(name, entry != nullptr ? entry->handle : kNotFound,
                            static_cast<float>(x), static_cast<float>(y), -1.0f, -1.0f);
    // Commits again because the constructor committed before texture_missing was set.
    if (entry == nullptr) {
        blit->texture_missing = 1;
        blit->Commit();
    }
    AddBlit(blit);
    return blit;
}

BlitPtr MakeBlit(std::string_view name, ObjectHandle handle, float x, float y, float width,
                 float height)
{
    return std::make_shared<Blit>(name, handle, x, y, width, height);
}

void AddBlit(const BlitPtr& blit)
{
    if (blit == nullptr) {
        return;
    }
    gBlitList.push_back(blit);
    // A blit can be added more than once; list_entries counts each entry.
    ++blit->list_entries;
}

void RemoveBlit(const BlitPtr& blit)
{
    if (blit == nullptr || gBlitList.empty()) {
        return;
    }
    // Held while the chain is walked: removing an entry may drop the last
    // other reference to a blit of the chain.
    BlitPtr current = blit;
    while (current != nullptr) {
        const auto at = Find(current.get());
        // Stops at the first blit of the chain that is not listed, leaving the rest of the chain
        // listed.
        if (at == gBlitList.end()) {
            return;
        }
        Erase(at);
        current = current->next;
    }
}

void ClearBlits()
{
    for (const BlitPtr& blit : gBlitList) {
        --blit->list_entries;
    }
    gBlitList.clear();
    // Clearing during UpdateBlits restarts the walk at the front, which is now the end, so the
    // walk stops.
    gWalk.at_front = true;
}

void UpdateBlits()
{
    // Clears active on every exit, including an exception thrown by an animation.
    struct WalkEnd
    {
        ~WalkEnd() { gWalk.active = false; }
    } end;
    gWalk = {.active = true, .at_front = true, .last = {}};
    auto at = gBlitList.begin();
    while (at != gBlitList.end()) {
        gWalk.at_front = false;
        gWalk.last = at;
        // Held while its animation runs, which may take it out of the list.
        const BlitPtr blit = *at;
        // Erased only if Animate returned false and the walk still stands on this entry; if the
        // animation already removed it, Erase has moved the walk and the entry must not be erased
        // again.
        if (blit->animation != nullptr && !blit->animation->Animate(*blit) && !gWalk.at_front &&
            gWalk.last == at) {
            Erase(at);
        }
        // Continuing from gWalk.last rather than at skips entries erased during Animate; blits
        // appended meanwhile sit after it and are reached in this walk.
        at = gWalk.at_front ? gBlitList.begin() : std::next(gWalk.last);
    }
}

void ResetBlits()
{
    // Copied first, so a Reset that adds or removes blits does not disturb this loop, and each
    // blit stays alive through its Reset.
    const std::vector<BlitPtr> blits(gBlitList.begin(), gBlitList.end());
    for (const BlitPtr& blit : blits) {
        if (blit->animation != nullptr) {
            blit->animation->Reset(*blit);
        }
    }
}

} // namespace cvn
