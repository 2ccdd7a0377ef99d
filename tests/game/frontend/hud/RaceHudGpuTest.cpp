// The race HUD of a three-car fixture race over a fixture scene, drawn by the
// real frame code at 1280x720 on lavapipe under the validation layer and read
// back through the X server. Every texture cell has its own colour, so centre
// pixels tell which cell an element shows.

#include "FramePictures.h"
#include "HudTestScene.h"
#include "SceneFrameRig.h"
#include "SceneGpuFixture.h"

#include "core/GameClock.h"
#include "core/GameShared.h"
#include "core/GameTimer.h"
#include "fixtures/TexturesRomWriter.h"
#include "game/frontend/flow/RaceFlow.h"
#include "game/frontend/hud/RaceHud.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/GameFlowGlobals.h"
#include "game/frontend/kit/Text.h"
#include "game/race/CrashWatch.h"
#include "game/race/records/RaceState.h"
#include "scene/Blits.h"
#include "scene/GpuAssetServices.h"
#include "scene/SceneColours.h"
#include "scene/SceneLookups.h"
#include "scene/ScreenLayout.h"
#include "scene/ViewProjection.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"
#include "support/TempDir.h"
#include "support/TestOutput.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace cvn {
namespace {

// Renders the race HUD over a green ground and a blue sky, then checks centre pixels of the frame
// read back from the window against the colour each element should show. HudFolder builds the
// textures. SetUp writes them into the sandbox, builds the frame rig from the fixture's device
// objects and loads the folder; TearDown hides and resets the HUD before dropping the rig. The
// test sets the clock, camera, ground object and race globals, and shows the HUD. It then renders
// and reads back until the viewed car's map dot reads red or twenty seconds pass, and saves the
// frame as a picture before probing it.
constexpr std::uint16_t kRed565 = 0xF800;
constexpr std::uint16_t kGreen565 = 0x07E0;
constexpr std::uint16_t kYellow565 = 0xFFE0;
constexpr std::uint16_t kMagenta565 = 0xF81F;
constexpr std::uint16_t kCyan565 = 0x07FF;
constexpr std::uint16_t kWhite565 = 0xFFFF;
constexpr std::uint16_t kBlack565 = 0x0000;

// 24-bit counterparts of the 565 colours, in the form the read-back pixels are compared in.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kMagenta = 0xFF00FF;

// Must match gScreenLayoutFull; the test asserts this before any probe coordinate is trusted.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Row-major 3x3 identity, used both for the camera and for the ground's orientation.
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Bit 8 clear: the viewed car's dot is in its unfaded phase.
constexpr std::int64_t kClockMs = 0x20000;
// Written to gCarColour. TMAPDOT paints only column 1 + 3 = 4 red (texels 28 to 34 with 7-wide
// cells), so a red dot can only be the player's.
constexpr std::uint8_t kOwnColour = 3;

// A 16-bit texture whose texels take their colour from their cell column.
fixtures::RomTexture CellTexture(const std::string& name, int width, int height, int cellWidth,
                                 const std::function<std::uint16_t(int)>& colourOfColumn)
{
    // Only the name and size are kept from MakeTexture; its texels are cleared and rebuilt below.
    fixtures::RomTexture texture = fixtures::MakeTexture(
        name, 10, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    texture.texels.clear();
    for (int i = 0; i < width * height; ++i) {
        // Texel i lies in row column i % width, and dividing by the cell width gives its cell,
        // e.g. x = 30 with 22-wide cells is cell 1.
        const std::uint16_t texel = colourOfColumn((i % width) / cellWidth);
        // Each texel is stored high byte first.
        texture.texels.push_back(static_cast<std::uint8_t>(texel >> 8));
        texture.texels.push_back(static_cast<std::uint8_t>(texel));
    }
    return texture;
}

fixtures::RomTexture Solid(const std::string& name, int width, int height, std::uint16_t colour)
{
    // A cell as wide as the texture puts every texel in column 0, so the whole texture takes the
    // one colour.
    return CellTexture(name, width, height, width, [colour](int) { return colour; });
}

// The ground (texture 0) and every HUD texture. The speed sheet shows 1 in
// yellow and 6 in magenta; the map dot of the player's colour is red.
fixtures::RomFolder HudFolder()
{
    fixtures::RomFolder folder;
    folder.objects = {fixtures::FlatSquare("GROUND", 200.0f, 1000.0f)};
    folder.textures = {Solid("GROUND", 8, 8, kGreen565)};
    // With 22-wide cells, yellow covers x 22 to 43 and magenta x 132 to 153, so a digit's centre
    // pixel tells which cell was drawn.
    folder.textures.push_back(CellTexture("DIGIT0", 256, 128, 22, [](int column) {
        return column == 1 ? kYellow565 : (column == 6 ? kMagenta565 : kCyan565);
    }));
    // The other digit sheets are plain cyan, so a digit drawn from any of them can never read
    // yellow or magenta.
    for (int sheet = 1; sheet < kDigitSheetCount; ++sheet) {
        folder.textures.push_back(Solid("DIGIT" + std::to_string(sheet), 256, 128, kCyan565));
    }
    folder.textures.push_back(CellTexture("TMAPDOT", 64, 8, 7, [](int column) {
        return column == 1 + kOwnColour ? kRed565 : kBlack565;
    }));
    // Plain white, so its faded blend over the sky can be worked out exactly below.
    folder.textures.push_back(Solid("TIMETOP", 128, 32, kWhite565));
    for (const auto& [name, width, height] : test::HudTextures()) {
        // Skips the two textures already added, so no name appears twice in the folder.
        if (name != "TMAPDOT" && name != "TIMETOP") {
            folder.textures.push_back(Solid(name, width, height, kBlack565));
        }
    }
    return folder;
}

class RaceHudGpuTest : public test::SceneGpuTest
{
protected:
    RaceHudGpuTest()
    {
        // Set in the constructor, so they are in place before SetUp runs.
        screenWidth = kWidth;
        screenHeight = kHeight;
    }

    void SetUp() override
    {
        test::SceneGpuTest::SetUp();
        // Clears HUD, digit, text and race state left by any earlier test before the folder is
        // loaded.
        ResetRaceHud();
        ResetDigitSheets();
        ResetText();
        ResetRaceState();
        sandbox.Write("HUD", HudFolder());
        rig = std::make_unique<test::SceneFrameRig>(test::SceneFrameRigServices{
            *window, *device, *config, *samplers, *textureManager, *modelManager, *releases});
        // Reading pixels back needs the X connection and the test window found by its title.
        ASSERT_TRUE(x11.Connected());
        ASSERT_TRUE(x11.FindWindow("Corvane GPU test"));
        ASSERT_EQ(LoadObjectLoader("HUD"), 0);
    }

    void TearDown() override
    {
        // The rig holds references to the fixture's window, device and managers, so it is released
        // before the base TearDown.
        HideRaceHud();
        ResetRaceHud();
        ResetRaceState();
        rig.reset();
        test::SceneGpuTest::TearDown();
    }

    test::XWindowControl x11;
    std::unique_ptr<test::SceneFrameRig> rig;
};

TEST_F(RaceHudGpuTest, ThreeCarRaceHudOverTheScene)
{
    // The probe coordinates below assume a 1280-wide layout with a HUD scale of 1.875 (720 / 384).
    ASSERT_FLOAT_EQ(gScreenLayoutFull.width, static_cast<float>(kWidth));
    ASSERT_FLOAT_EQ(gScreenLayoutHud.scale_x, 1.875f);
    gGameClockMs.store(kClockMs);
    // Whatever the ground leaves uncovered is cleared to blue, which is what the sky probe
    // expects.
    SetClearColor(0.0f, 0.0f, 1.0f);
    constexpr float kCamera[3] = {0.0f, 0.0f, -100.0f};
    SetScreenCamera(kCamera, kIdentity, 1);
    // The ground stands from row 200 down: sky above it.
    constexpr float kGroundAt[3] = {0.0f, -186.0f, 0.0f};
    CreateObject(FindObject("GROUND"), kGroundAt, kIdentity, 1, -1, 0);

    SetGameMode(kModeRace);
    gTrackIndex = 1;
    // With gMetric set, a speedo of 100 displays as 161 (checked at the end), which gives the
    // digits 1, 6, 1 probed below.
    gMetric = 1;
    gCarColour = kOwnColour;
    gRaceOption = 1;
    test::PlaceHudCars(
        {{0, 0, 0, 2, 1}, {2, -3000.0f, -2000.0f, 1, 0}, {5, 2500.0f, -3500.0f, 2, 2}});
    gCarView[0].speedo = 100.0f;
    // An angle of 0 keeps the wrong-way elements hidden, so the ground shows through where the
    // text would be.
    gWrongWayAngle = 0.0f;
    SetTimer(45000);
    ResetTrackMapName();
    ShowRaceHud();

    // The dot's centre is its corner plus 6.5 on each axis, truncated: 1068.853 gives 1068 and
    // 305.394 gives 305.
    const std::int16_t ownDotX = static_cast<std::int16_t>(1062.353f + 6.5f);
    const std::int16_t ownDotY = static_cast<std::int16_t>(298.894f + 6.5f);
    // Read-back can lag the HUD, so frames repeat until the dot shows red or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    test::WindowImage image;
    do {
        UpdateBlits();
        rig->Frame().Render();
        // Waits for the device to go idle so the frame is finished before the window is read.
        device->WaitIdle();
        image = x11.ReadImage();
    } while ((image.pixels.empty() || !test::Near(image.At(ownDotX, ownDotY), kRed)) &&
             std::chrono::steady_clock::now() < deadline);
    // A timeout leaves whatever was read last; an empty image stops the test here, and a wrong
    // colour is reported by the probes.
    ASSERT_FALSE(image.pixels.empty());
    test::SavePicture(image, test::TestOutputFolder() / "race_hud.png");

    struct Probe
    {
        const char* what;
        int x;
        int y;
        std::uint32_t expected;
    };
    // The white texture blended at fade 128 over blue: red and green become 1 - 128/255 (about
    // 0.498) and blue stays 1.
    const float fade = 128.0f / 255.0f;
    const std::uint32_t halfWhiteOverBlue = test::EncodeRgb(1.0f - fade, 1.0f - fade, 1.0f);
    const std::vector<Probe> probes{
        {"speed hundreds (1)", 598, 21, kYellow},
        {"speed tens (6)", 640, 21, kMagenta},
        {"speed units (1)", 681, 21, kYellow},
        {"the viewed car's map dot", ownDotX, ownDotY, kRed},
        {"hidden wrong-way text leaves the ground", 410, 340, kGreen},
        {"TIMETOP at fade 128 over the sky", 330, 20, halfWhiteOverBlue},
        {"sky", 700, 150, kBlue},
    };
    for (const Probe& p : probes) {
        const std::uint32_t seen = image.At(p.x, p.y);
        // Each probe is compared within test::Near's tolerance, and any miss reports its name,
        // position and the hex colour seen.
        EXPECT_TRUE(test::Near(seen, p.expected))
            << p.what << " at " << p.x << ", " << p.y << ": " << std::hex << seen << ", expected "
            << p.expected;
    }
    // Element 55 stays hidden with a wrong-way angle of 0.
    EXPECT_EQ(test::HudElement(55).hidden, 1);
    EXPECT_EQ(gSpeedDisplay, 161);
}

} // namespace
} // namespace cvn
