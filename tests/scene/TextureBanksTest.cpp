/*
 * Tests bank selection and phase texture loading with a fake folder load and fake game hooks. Each
 * records its call into gCalls, so a test can compare the exact order of folder loads and hook
 * calls. SetUp clears the recording and the shared game state, empties the loader registry and
 * installs the fakes. TearDown removes them so later tests see the real ones.
 */
#include "scene/TextureBanks.h"

#include "core/GameShared.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneGameHooks.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cvn {
namespace {

using testing::ElementsAre;

// gCalls holds folder names and hook calls in the order they happened. A load of the folder named
// in gFailing throws.
std::vector<std::string> gCalls;
std::string gFailing;

std::int32_t FakeLoad(std::string_view folder)
{
    gCalls.emplace_back(folder);
    if (folder == gFailing) {
        throw std::runtime_error("damaged objects.rom");
    }
    // The result is the running call count, so every successful fake load returns 1 or more.
    return static_cast<std::int32_t>(gCalls.size());
}

void InitWorld(std::int16_t track)
{
    gCalls.push_back("InitWorldObjects " + std::to_string(track));
}
bool LoadCars()
{
    gCalls.emplace_back("LoadAllCarSets");
    return true;
}
void ShowLogo(std::uint8_t show, std::uint8_t flag)
{
    gCalls.push_back("ShowLogoScreen " + std::to_string(show) + " " + std::to_string(flag));
}

class TextureBanksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        gFailing.clear();
        ResetGameShared();
        ClearObjectLoaders();
        TextureBank = kBankNone;
        SetTextureBankLoad(FakeLoad);
        // The fourth hook is left null; none of the expected call lists include it.
        SetSceneGameHooks({InitWorld, LoadCars, ShowLogo, nullptr});
    }
    void TearDown() override
    {
        SetTextureBankLoad(nullptr);
        ResetSceneGameHooks();
    }
};

TEST_F(TextureBanksTest, ABankLoadsOnceInARow)
{
    // Selecting the current bank again loads nothing, and kBankKeep leaves the bank unchanged.
    EXPECT_TRUE(SelectTextureBank(kBankHiscore));
    EXPECT_TRUE(SelectTextureBank(kBankHiscore));
    EXPECT_THAT(gCalls, ElementsAre("HISCORE"));
    EXPECT_EQ(TextureBank, kBankHiscore);
    EXPECT_TRUE(SelectTextureBank(kBankKeep));
    EXPECT_EQ(TextureBank, kBankHiscore);
    EXPECT_TRUE(SelectTextureBank(kBankHud));
    EXPECT_TRUE(SelectTextureBank(kBankAttract));
    // Bank 9 becomes current without any load call, since the list below ends at ATTRACT.
    EXPECT_TRUE(SelectTextureBank(9));
    EXPECT_EQ(TextureBank, 9);
    EXPECT_THAT(gCalls, ElementsAre("HISCORE", "HUD", "ATTRACT"));
}

TEST_F(TextureBanksTest, AFailingBankIsLoggedAndKeepsTheCurrentOne)
{
    gFailing = "HUD";
    SelectTextureBank(kBankHiscore);
    test::LogCapture log;
    // A throwing load returns -1 and logs both the folder and the exception text. A selection that
    // fails leaves the previous bank current.
    EXPECT_EQ(LoadTextureBank("HUD", false), -1);
    EXPECT_TRUE(log.Contains("HUD"));
    EXPECT_TRUE(log.Contains("damaged objects.rom"));
    EXPECT_FALSE(SelectTextureBank(kBankHud));
    EXPECT_EQ(TextureBank, kBankHiscore);

    gFailing = "ATTRACT";
    // When phase 6's ATTRACT load throws, the phase fails and no bank is current.
    EXPECT_FALSE(LoadPhaseTextures(6));
    EXPECT_EQ(TextureBank, kBankNone);
}

TEST_F(TextureBanksTest, PhasesLoadTheirFolders)
{
    // Nonzero values are set here so the resets made by phase 0 can be observed.
    gTrackIndex = 4;
    gAttractRaceRunning = 1;
    gHudMessageId = 3;
    TextureBank = kBankHud;

    EXPECT_TRUE(LoadPhaseTextures(0));
    EXPECT_THAT(gCalls, ElementsAre("STATIC", "MOVIES/MOVIE7", "MOVIES/MOVIE8", "ATTRACT"));
    EXPECT_EQ(gHudMessageId, -1);
    EXPECT_EQ(TextureBank, kBankNone);

    // These are the expected calls per phase. Phases 1, 4 and 5 clear the HUD message, phase 6
    // leaves ATTRACT current, phase 7 leaves HUD current, and the others leave none.
    const struct
    {
        std::int32_t phase;
        std::vector<std::string> calls;
    } cases[] = {
        {1, {"LANG/LANG7"}},
        {2, {"InitWorldObjects 4", "LANG/LANG7"}},
        {3, {"LoadAllCarSets", "SELECT", "REFLECT", "ShowLogoScreen 0 0"}},
        {4, {"InitWorldObjects 4"}},
        {5, {}},
        {6, {"ATTRACT"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        // The state is restored before each case, so each phase is judged on its own calls.
        gCalls.clear();
        gHudMessageId = 3;
        TextureBank = kBankHud;
        EXPECT_TRUE(LoadPhaseTextures(c.phase));
        EXPECT_EQ(gCalls, c.calls) << "phase " << c.phase;
        const bool clearsMessage = c.phase == 1 || c.phase == 4 || c.phase == 5;
        EXPECT_EQ(gHudMessageId, clearsMessage ? -1 : 3) << "phase " << c.phase;
        const std::int32_t bank =
            c.phase == 6 ? kBankAttract : (c.phase == 7 ? kBankHud : kBankNone);
        EXPECT_EQ(TextureBank, bank) << "phase " << c.phase;
    }
    // The attract-race flag, set to 1 before phase 0, must be 0 after all phases.
    EXPECT_EQ(gAttractRaceRunning, 0);
}

// Game start pins exactly its three permanent folders: a new scene keeps them
// and drops ATTRACT, which the pin must not cover.
TEST_F(TextureBanksTest, GameStartPinsItsPermanentFoldersOnly)
{
    // This uses the real loader registry, so each folder load creates or reuses a loader and
    // returns its index.
    SetTextureBankLoad(
        [](std::string_view folder) { return GetOrCreateObjectLoader(folder)->GetIndex(); });
    ASSERT_TRUE(LoadPhaseTextures(0));
    // Phase 0 leaves four loaders: STATIC, both movie folders and ATTRACT.
    EXPECT_EQ(ObjectLoaderCount(), 4);
    ASSERT_TRUE(LoadPhaseTextures(1)); // a new scene
    std::vector<std::string> folders;
    for (std::int32_t i = 0; i < ObjectLoaderCount(); ++i) {
        folders.push_back(GetObjectLoader(static_cast<ObjectHandle>(i))->GetFolderName());
    }
    EXPECT_THAT(folders, ElementsAre("STATIC", "MOVIES/MOVIE7", "MOVIES/MOVIE8", "LANG/LANG7"));
    ClearObjectLoaders();
}

} // namespace
} // namespace cvn
