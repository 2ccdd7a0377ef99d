/*
 * Tests the global blit list: screen quads are created by texture name from a loaded folder, kept
 * in list order, animated by UpdateBlits and written by WriteBlitBlocks into one uniform block per
 * list position. The fixture clears loaders and blits, writes and loads a folder "HUD" with three
 * textures (128x64, 64x64 and a 32x32 one with size_flags 1), and sets a 1024x768 layout. Step
 * animations let each test watch the update walk and change the list while it runs. Corner checks
 * map a pixel x to x/1024*2-1 and flip y against 768. Each test ends by clearing blits before
 * loaders.
 */
#include "scene/Blits.h"

#include "assets/TextureInfo.h"
#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"
#include "scene/BlitBlocks.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/ScreenLayout.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cvn {
namespace {

// An animation that runs a test's step and counts its frames.
class Step : public BlitAnimation
{
public:
    explicit Step(std::function<bool(Blit&)> step) : step_(std::move(step)) {}
    void Begin(Blit& /*blit*/) override {}
    // Counts the calls ResetBlits makes to this animation.
    void Reset(Blit& /*blit*/) override { ++resets; }
    bool Animate(Blit& blit) override
    {
        // The frame is counted before the step runs, so a step that removes its own blit still
        // counts its frame.
        ++frames;
        return step_(blit);
    }
    int frames = 0;
    int resets = 0;

private:
    std::function<bool(Blit&)> step_;
};

// The returned Step is owned by the blit, so the reference dangles once another animation replaces
// it.
Step& Animate(const BlitPtr& blit, std::function<bool(Blit&)> step)
{
    auto animation = std::make_unique<Step>(std::move(step));
    Step& ref = *animation;
    blit->animation = std::move(animation);
    return ref;
}

// A snapshot of the list in draw order, as raw pointers that are easy to compare.
std::vector<Blit*> Listed()
{
    std::vector<Blit*> blits;
    for (const BlitPtr& b : GetBlitList()) {
        blits.push_back(b.get());
    }
    return blits;
}

class BlitsTest : public ::testing::Test
{
protected:
    BlitsTest()
    {
        // Loaders and blits left by an earlier test are cleared before the folder is written and
        // loaded.
        ClearObjectLoaders();
        ClearBlits();
        fixtures::RomFolder folder;
        folder.objects = {{.name = "ANY"}};
        folder.textures = {fixtures::MakeTexture("SHEET", 3, 128, 64),
                           fixtures::MakeTexture("SQUARE", 3, 64, 64),
                           fixtures::MakeTexture("DOUBLE", 3, 32, 32)};
        // The third texture, "DOUBLE", gets size_flags 1.
        folder.textures[2].size_flags = 1;
        sandbox.Write("HUD", folder);
        GetOrCreateObjectLoader("HUD")->LoadDirectory();
        // All corner expectations below assume this 1024x768 screen.
        SetScreenLayout(1024, 768, 0.0f);
    }
    ~BlitsTest() override
    {
        // Blits go before loaders, the reverse of the constructor.
        ClearBlits();
        ClearObjectLoaders();
    }

    // Blocks of the blits, written from the list; unwritten blocks stay zero.
    std::vector<BlitUbo> Blocks(std::size_t count, BlitTextureSize missing = {8, 8, 1, 1})
    {
        // Value-initialised, so a block the writer skips reads as zero.
        std::vector<BlitUbo> blocks(count);
        WriteBlitBlocks(GetBlitList(), {std::as_writable_bytes(std::span(blocks)), sizeof(BlitUbo)},
                        missing);
        return blocks;
    }

    fixtures::AssetSandbox sandbox;
};

TEST_F(BlitsTest, ListOrderIsDrawOrderAndHiddenBlitsKeepTheirPlace)
{
    const BlitPtr b1 = CreateBlit("SQUARE", 0, 0, kFindThrow);
    const BlitPtr b2 = CreateBlit("SQUARE", 100, 0, kFindThrow);
    const BlitPtr b3 = CreateBlit("SQUARE", 200, 0, kFindThrow);
    EXPECT_EQ(Listed(), (std::vector<Blit*>{b1.get(), b2.get(), b3.get()}));
    EXPECT_TRUE(b2->SetHidden(true));
    // Blocks are placed by list position: the hidden b2 leaves block 1 at zero, and b3 still lands
    // in block 2.
    const std::vector<BlitUbo> blocks = Blocks(3);
    EXPECT_EQ(blocks[1].corners[0][0], 0.0f) << "not written";
    // x = 200 gives 200/1024*2-1 = -0.609375.
    EXPECT_FLOAT_EQ(blocks[2].corners[0][0], 200.0f / 1024.0f * 2.0f - 1.0f);
}

TEST_F(BlitsTest, RemovingABlitRemovesItsChain)
{
    const BlitPtr b1 = CreateBlit("SQUARE", 0, 0, 0);
    const BlitPtr b2 = CreateBlit("SQUARE", 0, 0, 0);
    const BlitPtr b3 = CreateBlit("SQUARE", 0, 0, 0);
    const BlitPtr b4 = CreateBlit("SQUARE", 0, 0, 0);
    b1->AppendToChain(b2);
    // Appending walks to the end of the chain, so b4 is linked after b2, not after b1.
    b1->AppendToChain(b4);
    EXPECT_EQ(b2->next, b4);
    // Removing b1 removes its whole chain, b2 and b4, and leaves b3.
    RemoveBlit(b1);
    EXPECT_EQ(Listed(), std::vector<Blit*>{b3.get()});
    // Removing null, or a blit already off the list, changes nothing.
    RemoveBlit(nullptr);
    RemoveBlit(b1); // not listed: nothing
    EXPECT_EQ(Listed(), std::vector<Blit*>{b3.get()});

    // The chain stops at the first blit that is not listed.
    AddBlit(b1);
    AddBlit(b4);
    // b2, the next blit in b1's chain, is no longer listed, so the chain stops there and b4 stays.
    RemoveBlit(b1);
    EXPECT_EQ(Listed(), (std::vector<Blit*>{b3.get(), b4.get()}));
}

TEST_F(BlitsTest, AnimationsMayChangeTheListWhileTheyRun)
{
    BlitPtr keep = CreateBlit("SQUARE", 0, 0, 0);
    BlitPtr done = CreateBlit("SQUARE", 0, 0, 0);
    BlitPtr victim = CreateBlit("SQUARE", 0, 0, 0);
    const std::weak_ptr<Blit> victimWatch = victim;
    BlitPtr added;
    // On its first frame, keep creates a new blit and gives it an animation.
    Step& keepSteps = Animate(keep, [&](Blit&) {
        if (added == nullptr) {
            added = CreateBlit("SQUARE", 0, 0, 0);
            Animate(added, [](Blit&) { return true; });
        }
        return true;
    });
    Animate(done, [&](Blit&) {
        // The weak pointer lets done remove victim without keeping it alive.
        RemoveBlit(victimWatch.lock());
        // Returning false takes done off the list, as the Listed check below shows.
        return false;
    });
    int victimFrames = 0;
    Animate(victim, [&victimFrames](Blit&) {
        ++victimFrames;
        return true;
    });
    // Once victim is removed, its last reference is gone, which the expired check at 480 confirms.
    victim.reset(); // the list holds the last reference

    UpdateBlits();
    EXPECT_EQ(keepSteps.frames, 1);
    // done runs before victim and removes it, so victim is never animated.
    EXPECT_EQ(victimFrames, 0) << "removed before its turn";
    EXPECT_EQ(Listed(), (std::vector<Blit*>{keep.get(), added.get()}));
    EXPECT_TRUE(victimWatch.expired());
    auto* addedSteps = static_cast<Step*>(added->animation.get());
    EXPECT_EQ(addedSteps->frames, 1) << "a blit added during the update is animated before drawn";

    UpdateBlits();
    EXPECT_EQ(addedSteps->frames, 2);

    // Replacing keep's animation destroys its old Step, so keepSteps must not be read after this
    // point.
    Animate(keep, [](Blit&) {
        ClearBlits();
        return true;
    });
    UpdateBlits();
    EXPECT_TRUE(GetBlitList().empty());
    // The clear runs during keep's turn, so added is not animated again.
    EXPECT_EQ(addedSteps->frames, 2);

    AddBlit(added);
    // ResetBlits calls Reset on the animation of each listed blit, here only added.
    ResetBlits();
    EXPECT_EQ(addedSteps->resets, 1);
}

// The walk follows the live list: what an animation appends is animated in
// the same update, what it removes ahead is not, and removing the blit it
// stands on (or the one before) does not lose its place.
TEST_F(BlitsTest, UpdateWalksTheLiveListInOrder)
{
    enum class Does
    {
        Nothing,
        AppendD,
        RemoveSelf,
        RemoveSelfFalse,
        RemoveNext,
        RemovePrevious,
        RemoveSelfAndNext,
        ReturnFalse,
        ClearAndAppendD,
        RemoveSelfAndAppendD,
    };
    struct Case
    {
        const char* name;
        std::array<Does, 3> abc;
        std::string visited;
        std::string listed;
    };
    using enum Does;
    const Case cases[] = {
        {"the last appends", {Nothing, Nothing, AppendD}, "ABCD", "ABCD"},
        {"the first appends", {AppendD, Nothing, Nothing}, "ABCD", "ABCD"},
        {"removes the next", {RemoveNext, Nothing, Nothing}, "AC", "AC"},
        {"removes itself", {Nothing, RemoveSelf, Nothing}, "ABC", "AC"},
        {"removes itself, false", {Nothing, RemoveSelfFalse, Nothing}, "ABC", "AC"},
        {"the first removes itself", {RemoveSelf, Nothing, Nothing}, "ABC", "BC"},
        {"removes the previous", {Nothing, RemovePrevious, Nothing}, "ABC", "BC"},
        {"removes itself and the next", {Nothing, RemoveSelfAndNext, Nothing}, "AB", "A"},
        {"false", {Nothing, ReturnFalse, Nothing}, "ABC", "AC"},
        {"clears and appends", {Nothing, ClearAndAppendD, Nothing}, "ABD", "D"},
        {"the last removes itself and appends",
         {Nothing, Nothing, RemoveSelfAndAppendD},
         "ABCD",
         "ABD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list, so A, B and C are the first three blits.
        ClearBlits();
        std::string visited;
        std::map<const Blit*, char> names;
        std::array<BlitPtr, 3> abc;
        for (std::size_t i = 0; i < abc.size(); ++i) {
            abc[i] = CreateBlit("SQUARE", 0, 0, 0);
            names[abc[i].get()] = static_cast<char>('A' + i);
        }
        // D's animation records a visit only; it does nothing to the list.
        const auto appendD = [&] {
            const BlitPtr d = CreateBlit("SQUARE", 0, 0, 0);
            names[d.get()] = 'D';
            Animate(d, [&visited](Blit&) {
                visited += 'D';
                return true;
            });
        };
        for (std::size_t i = 0; i < abc.size(); ++i) {
            // Weak: an animation holding its own blit would keep it alive.
            const std::weak_ptr<Blit> self = abc[i];
            // A has no previous and C has no next. Their empty weak pointers lock to null, which
            // RemoveBlit ignores.
            const std::weak_ptr<Blit> previous = i > 0 ? abc[i - 1] : nullptr;
            const std::weak_ptr<Blit> next = i + 1 < abc.size() ? abc[i + 1] : nullptr;
            // does and the three weak pointers are copied per blit. visited, names and appendD are
            // taken by reference and must outlive the update.
            Animate(abc[i], [&, does = c.abc[i], self, previous, next](Blit& b) {
                visited += names[&b];
                switch (does) {
                case Nothing:
                    return true;
                case AppendD:
                    // D is appended during the update and visited in the same walk, so "the first
                    // appends" gives ABCD.
                    appendD();
                    return true;
                case RemoveSelf:
                    RemoveBlit(self.lock());
                    return true;
                case RemoveSelfFalse:
                    RemoveBlit(self.lock());
                    return false;
                case RemoveNext:
                    // A removes B before B's turn, so "removes the next" visits AC.
                    RemoveBlit(next.lock());
                    return true;
                case RemovePrevious:
                    RemoveBlit(previous.lock());
                    return true;
                case RemoveSelfAndNext:
                    RemoveBlit(self.lock());
                    // B removes itself and C, so the walk stops after B and only A is left.
                    RemoveBlit(next.lock());
                    return true;
                case ReturnFalse:
                    return false;
                case ClearAndAppendD:
                    // The clear empties the list before D is added, so C is never visited and D is
                    // the only blit left.
                    ClearBlits();
                    appendD();
                    return true;
                case RemoveSelfAndAppendD:
                    RemoveBlit(self.lock());
                    appendD();
                    return true;
                }
                // Reached only by a value outside the enum.
                return true;
            });
        }
        UpdateBlits();
        EXPECT_EQ(visited, c.visited);
        std::string listed;
        for (const BlitPtr& b : GetBlitList()) {
            listed += names[b.get()];
        }
        EXPECT_EQ(listed, c.listed);
        // Cleared before the loop ends, so no listed animation keeps references to this
        // iteration's locals.
        ClearBlits();
    }
}

TEST_F(BlitsTest, SetTextureIfChangesOncePerCondition)
{
    const BlitPtr b = CreateBlit("SQUARE", 0, 0, 0);
    // The condition changes to true, so the first name is set.
    b->SetTextureIf(true, "SHEET", "SQUARE");
    EXPECT_EQ(b->texture, "SHEET");
    b->width = 5.0f;
    // The condition is still true, so the call does nothing, whatever names it is given: texture
    // and width stay.
    b->SetTextureIf(true, "SQUARE", "SQUARE");
    EXPECT_EQ(b->texture, "SHEET");
    EXPECT_EQ(b->width, 5.0f);
    b->SetTextureIf(false, "SHEET", "SQUARE");
    EXPECT_EQ(b->texture, "SQUARE");
    // Switching to the second name resets width to -1 and cache_word to 0.
    EXPECT_EQ(b->width, -1.0f);
    EXPECT_EQ(b->cache_word, 0);
}

TEST_F(BlitsTest, FrameOfASpriteSheet)
{
    const BlitPtr b = CreateBlit("SHEET", 0, 0, kFindThrow);
    // The 128-wide sheet holds four 32-pixel cells per row. Frame 5 is column 1, so src_left is 32
    // and src_right 63.
    ASSERT_TRUE(b->SetFrame(5, 32, 32));
    EXPECT_EQ(b->src_top, 31.0f);
    EXPECT_EQ(b->src_bottom, 0.0f);
    EXPECT_EQ(b->src_left, 32.0f);
    EXPECT_EQ(b->src_right, 63.0f);
    // The cell is drawn at twice its size, 64x64.
    EXPECT_EQ(b->width, 64.0f);
    EXPECT_EQ(b->height, 64.0f);
    EXPECT_FLOAT_EQ(b->sprite.v_top, 1.0f - 31.0f / 63.0f);
    EXPECT_FLOAT_EQ(b->sprite.v_bottom, 1.0f);
    // U is divided by width - 1: 32/127 and 63/127.
    EXPECT_FLOAT_EQ(b->sprite.u_left, 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(b->sprite.u_right, 63.0f / 127.0f);

    b->mirror = 1;
    ASSERT_TRUE(b->SetFrame(5, 32, 32));
    // Mirrored, frame 5 counts its column from the right: 128 - 32 - 32 = 64, up to 95.
    EXPECT_EQ(b->src_left, 64.0f);
    EXPECT_EQ(b->src_right, 95.0f);
    EXPECT_NE(b->sprite.flag_bits & kSpriteMirrorBit, 0);

    // A cell wider than the 128-wide sheet, a zero side or a negative frame is refused and leaves
    // the source rectangle as it was.
    EXPECT_FALSE(b->SetFrame(0, 200, 32)) << "no cell fits";
    EXPECT_FALSE(b->SetFrame(1, 0, 32));
    EXPECT_FALSE(b->SetFrame(-1, 32, 32));
    EXPECT_EQ(b->src_left, 64.0f);
}

TEST_F(BlitsTest, CornersAndTextureCoordinatesOfATwoToOneTexture)
{
    // left = 100/1024*2-1 = -0.8046875. The quad is 256x128 pixels, twice the texture's size.
    const BlitPtr b = CreateBlit("SHEET", 100, 50, kFindThrow);
    const TextureInfo& info = b->GetTextureInfo();
    BlitUbo ubo = Blocks(1)[0];
    const float left = 100.0f / 1024.0f * 2.0f - 1.0f;
    const float right = (100.0f + 128.0f * 2.0f) / 1024.0f * 2.0f - 1.0f;
    const float top = (768.0f - 50.0f) / 768.0f * 2.0f - 1.0f;
    const float bottom = (768.0f - 50.0f - 64.0f * 2.0f) / 768.0f * 2.0f - 1.0f;
    const std::array<Vec2, 4> corners{Vec2{left, top}, Vec2{right, top}, Vec2{left, bottom},
                                      Vec2{right, bottom}};
    const float u = 256.0f * info.s_scale;
    const float v = 128.0f * info.t_scale;
    // The corner order is top-left, top-right, bottom-left, bottom-right. u and v scale the drawn
    // size by the texture's s_scale and t_scale.
    const std::array<Vec2, 4> uv{Vec2{0, 0}, Vec2{u, 0}, Vec2{0, v}, Vec2{u, v}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(ubo.corners[k][0], corners[k][0]) << k;
        EXPECT_FLOAT_EQ(ubo.corners[k][1], corners[k][1]) << k;
        EXPECT_FLOAT_EQ(ubo.texCoords[k][0], uv[k][0]) << k;
        EXPECT_FLOAT_EQ(ubo.texCoords[k][1], uv[k][1]) << k;
    }

    b->mirror = 1;
    // Commit is called before the blocks are written again, so the changed mirror reaches them.
    b->Commit();
    ubo = Blocks(1)[0];
    EXPECT_FLOAT_EQ(ubo.texCoords[0][0], u);
    // Mirroring swaps the u values of the left and right corners.
    EXPECT_FLOAT_EQ(ubo.texCoords[1][0], 0.0f);
    EXPECT_FLOAT_EQ(ubo.corners[0][0], left) << "mirroring turns the texture, not the corners";
}

TEST_F(BlitsTest, SizeFromTheTextureAndItsDoubledFlag)
{
    CreateBlit("SQUARE", 0, 0, kFindThrow);
    CreateBlit("DOUBLE", 0, 0, kFindThrow);
    const std::vector<BlitUbo> blocks = Blocks(2);
    // Both end at 128 pixels, 64*2/1024*2-1 = -0.75. The 32x32 texture with size_flags 1 is drawn
    // as large as the 64x64 one.
    EXPECT_FLOAT_EQ(blocks[0].corners[1][0], 64.0f * 2.0f / 1024.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(blocks[1].corners[1][0], 64.0f * 2.0f / 1024.0f * 2.0f - 1.0f);
}

TEST_F(BlitsTest, MissingTexturesAreDrawnAsTheMissingTexture)
{
    test::LogCapture log;
    const BlitPtr notFound = CreateBlit("NOPE", 0, 0, kFindWarn);
    // With kFindWarn, an unknown name gives handle 0 and a logged warning instead of an exception.
    EXPECT_EQ(notFound->handle, 0u);
    EXPECT_TRUE(log.Contains("NOPE"));
    const BlitPtr renamed = CreateBlit("SQUARE", 0, 0, kFindThrow);
    renamed->src_top = 10.0f;
    // With false, an unknown name leaves handle at kNoObjectHandle rather than throwing.
    renamed->SetTexture("GONE", false);
    EXPECT_EQ(renamed->handle, kNoObjectHandle);
    renamed->src_top = 10.0f;
    renamed->Commit();
    // Without a texture the height divisor is 1, so v_top = 1 - 10 = -9.
    EXPECT_FLOAT_EQ(renamed->sprite.v_top, 1.0f - 10.0f) << "no texture: divided by 1";
    EXPECT_THROW((void)renamed->GetTextureInfo(), std::runtime_error);
    EXPECT_THROW(renamed->SetTexture("GONE", true), std::runtime_error);
    EXPECT_THROW(CreateBlit("NOPE", 0, 0, kFindThrow), std::runtime_error);

    const std::vector<BlitUbo> blocks = Blocks(2, {16, 16, 1, 1});
    // The blit without a texture takes its size from the missing argument: 16*2/1024*2-1 =
    // -0.9375.
    EXPECT_FLOAT_EQ(blocks[0].corners[1][0], 16.0f * 2.0f / 1024.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(blocks[0].texCoords[3][0], 256.0f);
}

TEST_F(BlitsTest, BlitsPastTheThousandthAreNotWritten)
{
    for (std::uint32_t i = 0; i < kMaxDrawnBlits + 2; ++i) {
        CreateBlit("SQUARE", 10, 0, 0);
    }
    const std::vector<BlitUbo> blocks = Blocks(kMaxDrawnBlits + 2);
    // The last written block has x = 10, so its corner is not zero; the blocks after it keep their
    // zeros.
    EXPECT_NE(blocks[kMaxDrawnBlits - 1].corners[0][0], 0.0f);
    EXPECT_EQ(blocks[kMaxDrawnBlits].corners[0][0], 0.0f);
    EXPECT_EQ(blocks[kMaxDrawnBlits + 1].corners[0][0], 0.0f);
}

TEST_F(BlitsTest, AFrozenRenderCopyKeepsItsFadeAndState)
{
    const BlitPtr b = CreateBlit("SQUARE", 0, 0, 0);
    b->fade = 100;
    b->Commit();
    EXPECT_EQ(b->sprite.fade, 100);
    // Marks the render copy as frozen before the blit's fields change.
    b->sprite.state = kSpriteFrozen;
    b->fade = 10;
    b->hidden = 1;
    b->depth = 0.5f;
    b->x = 7.0f;
    b->Commit();
    EXPECT_EQ(b->sprite.fade, 100);
    EXPECT_EQ(b->sprite.state, kSpriteFrozen);
    EXPECT_EQ(b->sprite.depth, 0.0f);
    // While frozen, fade stays 100 and depth stays 0, but x follows the blit to 7.
    EXPECT_EQ(b->sprite.x, 7.0f);
}

} // namespace
} // namespace cvn
