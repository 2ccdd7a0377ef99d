// The real frame code (SceneFrame) drawing a fixture scene into the window at
// 320x240 on lavapipe under the validation layer, probed through the X server
// at pixels computed from the scene's own projection. Colours go through the
// sRGB swap chain: texels and probes compare as stored bytes, blended and
// fogged values are encoded from their linear mix.

#include "FramePictures.h"
#include "SceneFrameRig.h"
#include "SceneGpuFixture.h"

#include "fixtures/PngWriter.h"
#include "fixtures/TexturesRomWriter.h"
#include "render/ImageDecoding.h"
#include "scene/Blits.h"
#include "scene/Fog.h"
#include "scene/GpuAssetServices.h"
#include "scene/PolyInstances.h"
#include "scene/SceneColours.h"
#include "scene/SceneLookups.h"
#include "scene/ViewProjection.h"
#include "scene/Views.h"
#include "scene/WorldObjects.h"
#include "support/TempDir.h"
#include "support/TestOutput.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace cvn {
namespace {

constexpr std::uint16_t kRed565 = 0xF800;
constexpr std::uint16_t kGreen565 = 0x07E0;
constexpr std::uint16_t kWhite565 = 0xFFFF;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kCyan = 0x00FFFF;

// Loader texture indices of SceneFolder's textures.
constexpr std::int32_t kGreenTexture = 1;

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// A quarter turn about z: local x becomes world y.
constexpr float kQuarterTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// An 8x8 RGB565 texture whose texel at column x is colour(x).
fixtures::RomTexture Texture(const std::string& name, std::uint16_t (*colour)(int column))
{
    fixtures::RomTexture texture = fixtures::MakeTexture(name, 10, 8, 8);
    texture.texels.clear();
    for (int i = 0; i < 64; ++i) {
        const std::uint16_t texel = colour(i % 8);
        texture.texels.push_back(static_cast<std::uint8_t>(texel >> 8));
        texture.texels.push_back(static_cast<std::uint8_t>(texel));
    }
    return texture;
}

// As many textures as an object's texture binding holds (45; the folder's
// reader refuses more): a strip of triangles 2 wide and 1 high each, one
// texture per triangle, both windings. The folder holds one texture more.
constexpr int kMosaicTextures = 45;
constexpr std::size_t kFolderTextures = 46;

fixtures::RomObject Mosaic()
{
    fixtures::RomLod level{.switch_distance = 0.0f, .flags = 0};
    for (int row = 0; row < (kMosaicTextures + 3) / 2; ++row) {
        const float y = static_cast<float>(row);
        const float t = row % 2 == 0 ? 0.0f : 255.0f;
        level.vertices.push_back({0.0f, y, 0.0f, 0.0f, t, 0, 0});
        level.vertices.push_back({2.0f, y, 0.0f, 255.0f, t, 0, 0});
        level.normals.push_back({0, 0, -1});
        level.normals.push_back({0, 0, -1});
    }
    for (int k = 0; k < kMosaicTextures; ++k) {
        const auto a = static_cast<std::uint16_t>(k);
        const auto texture = static_cast<std::uint16_t>(k);
        level.faces.push_back(
            {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2), texture});
        level.faces.push_back(
            {static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 1), a, texture});
    }
    return {.name = "MOSAIC", .bounding_radius = 30.0f, .draw_distance = 1000.0f, .lods = {level}};
}

fixtures::RomFolder SceneFolder()
{
    fixtures::RomFolder folder;
    // WALL: side 20 from its origin, fully shaded (black).
    fixtures::RomLod wall{.switch_distance = 0.0f,
                          .flags = 0,
                          .vertices = {{0, 0, 0, 0, 0, 0, 255},
                                       {20, 0, 0, 255, 0, 0, 255},
                                       {20, 20, 0, 255, 255, 0, 255},
                                       {0, 20, 0, 0, 255, 0, 255}},
                          .faces = {{0, 1, 2, 0}, {0, 2, 3, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}},
                          .normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
    folder.objects = {
        {.name = "WALL", .bounding_radius = 15.0f, .draw_distance = 1000.0f, .lods = {wall}},
        fixtures::FlatSquare("SQUARE", 6.0f, 1000.0f),
        fixtures::FlatSquare("FAR", 500.0f, 20000.0f),
        Mosaic()};
    folder.textures = {Texture("REDWALL", [](int) { return kRed565; }),
                       Texture("GREENBOX", [](int) { return kGreen565; }),
                       Texture("WHITE", [](int) { return kWhite565; }),
                       Texture("HALVES", [](int x) { return x < 4 ? kRed565 : kGreen565; })};
    while (folder.textures.size() < kFolderTextures) {
        folder.textures.push_back(Texture("FILL" + std::to_string(folder.textures.size()),
                                          [](int) { return kWhite565; }));
    }
    return folder;
}

using test::Channel;
using test::Encode;
using test::EncodeRgb;
using test::Near;

struct Pixel
{
    int x;
    int y;
};

// Where a world point lands on screen 0, by the game's own projection.
Pixel Project(float x, float y, float z)
{
    std::int16_t screen[2] = {};
    ProjectToScreen(0, {x, y, z}, gScreenCameras[0].matrix.data(), nullptr, screen);
    return {screen[0], screen[1]};
}

class SceneFrameTest : public test::SceneGpuTest
{
protected:
    void SetUp() override
    {
        test::SceneGpuTest::SetUp();
        sandbox.Write("SCENE", SceneFolder());
        rig = std::make_unique<test::SceneFrameRig>(test::SceneFrameRigServices{
            *window, *device, *config, *samplers, *textureManager, *modelManager, *releases});
        ASSERT_TRUE(x11.Connected());
        ASSERT_TRUE(x11.FindWindow("Corvane GPU test"));
        ASSERT_EQ(LoadObjectLoader("SCENE"), 0);
    }

    void TearDown() override
    {
        rig.reset();
        test::SceneGpuTest::TearDown();
    }

    // Draws until the X server shows what the check wants (a window not yet
    // presented to reads black), or 10 s passed; the last picture read.
    test::WindowImage DrawUntil(const std::function<bool(const test::WindowImage&)>& shown)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        test::WindowImage image;
        do {
            rig->Frame().Render();
            device->WaitIdle();
            image = x11.ReadImage();
        } while ((image.pixels.empty() || !shown(image)) &&
                 std::chrono::steady_clock::now() < deadline);
        return image;
    }

    std::uint32_t DrawUntil(int x, int y, bool (*wanted)(std::uint32_t))
    {
        const test::WindowImage image =
            DrawUntil([&](const test::WindowImage& picture) { return wanted(picture.At(x, y)); });
        return image.pixels.empty() ? 0xFFFFFFFF : image.At(x, y);
    }

    test::XWindowControl x11;
    std::unique_ptr<test::SceneFrameRig> rig;
};

bool Greenish(std::uint32_t rgb)
{
    return ((rgb >> 8) & 0xFF) > 0x80 && ((rgb >> 16) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
}

TEST_F(SceneFrameTest, WorldUnderBlitsAndBlitsAlone)
{
    SetClearColor(0.0f, 0.0f, 1.0f);
    const float position[3] = {-10.0f, -10.0f, 30.0f};
    const std::int32_t wall = CreateObject(FindObject("WALL"), position, kIdentity, 1, -1, 0);
    const BlitPtr green = CreateBlit("GREENBOX", 10, 10, kFindThrow);
    green->width = 60.0f;
    green->height = 60.0f;
    green->Commit();
    const BlitPtr missingBlit = CreateBlit("NOSUCH", 240, 10, kFindQuiet);
    missingBlit->width = 60.0f;
    missingBlit->height = 60.0f;
    missingBlit->Commit();

    const auto blue = [](std::uint32_t rgb) {
        return rgb == kBlue;
    };
    // Wait for the clear colour first. The wall covers the centre, black: its
    // vertices are fully shaded.
    ASSERT_EQ(DrawUntil(5, 230, blue), kBlue) << "cleared to the clear colour";
    EXPECT_EQ(x11.ReadPixel(160, 120), 0x000000u) << "the wall covers the centre";
    EXPECT_TRUE(Greenish(x11.ReadPixel(40, 40))) << std::hex << x11.ReadPixel(40, 40);
    EXPECT_NE(x11.ReadPixel(270, 40), kBlue) << "the missing texture is drawn";
    EXPECT_NE(GetWorldObject(wall).flags & kObjectVisible, 0u);
    EXPECT_EQ(rig->Frame().World().Lists().opaque_count, 1u);

    RemoveObject(wall);
    EXPECT_EQ(DrawUntil(160, 120, blue), kBlue) << "an empty world draws only blits";
    EXPECT_TRUE(Greenish(x11.ReadPixel(40, 40)));
}

// A blit's rectangle in window pixels.
struct BlitRect
{
    int x;
    int y;
    int width;
    int height;

    [[nodiscard]] Pixel At(float fx, float fy) const
    {
        return {x + static_cast<int>(fx * static_cast<float>(width)),
                y + static_cast<int>(fy * static_cast<float>(height))};
    }
};

BlitPtr PlaceBlit(const std::string& name, const BlitRect& rect, std::int32_t findMode)
{
    BlitPtr blit = CreateBlit(name, rect.x, rect.y, findMode);
    blit->width = static_cast<float>(rect.width);
    blit->height = static_cast<float>(rect.height);
    blit->Commit();
    return blit;
}

struct Probe
{
    const char* what;
    Pixel at;
    std::uint32_t expected;
};

// Pixels of the missing-texture blit whose texel and its neighbours all have
// one colour, one per colour of the picture (at most two): where filtering
// cannot blur the expected value.
std::vector<Probe> MissingTextureProbes(const BlitRect& rect)
{
    const std::unique_ptr<DecodedImage> picture = DecodeImage(kMissingTexturePng, kImageTypePng);
    const auto view = boost::gil::const_view(*picture);
    const auto colour = [&](int u, int v) {
        const auto texel = view(u, v);
        return static_cast<std::uint32_t>(texel[0]) << 16 |
               static_cast<std::uint32_t>(texel[1]) << 8 | static_cast<std::uint32_t>(texel[2]);
    };
    constexpr int kSpread = 4;
    std::vector<Probe> probes;
    for (int py = 2; py < rect.height - 2 && probes.size() < 2; ++py) {
        for (int px = 2; px < rect.width - 2 && probes.size() < 2; ++px) {
            const int u =
                static_cast<int>((static_cast<float>(px) + 0.5f) / static_cast<float>(rect.width) *
                                 static_cast<float>(view.width()));
            const int v =
                static_cast<int>((static_cast<float>(py) + 0.5f) / static_cast<float>(rect.height) *
                                 static_cast<float>(view.height()));
            if (u < kSpread || v < kSpread || u + kSpread >= view.width() ||
                v + kSpread >= view.height()) {
                continue;
            }
            const std::uint32_t wanted = colour(u, v);
            bool uniform = true;
            for (int dv = -kSpread; dv <= kSpread && uniform; ++dv) {
                for (int du = -kSpread; du <= kSpread && uniform; ++du) {
                    uniform = colour(u + du, v + dv) == wanted;
                }
            }
            const bool seen = std::any_of(probes.begin(), probes.end(),
                                          [&](const Probe& p) { return p.expected == wanted; });
            if (uniform && !seen) {
                probes.push_back({"missing-texture blit", {rect.x + px, rect.y + py}, wanted});
            }
        }
    }
    return probes;
}

void ExpectProbes(const test::WindowImage& image, const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes) {
        const std::uint32_t seen = image.At(probe.at.x, probe.at.y);
        EXPECT_TRUE(Near(seen, probe.expected))
            << probe.what << " at " << probe.at.x << ", " << probe.at.y << ": " << std::hex << seen
            << ", expected " << probe.expected;
    }
}

// Each pixel shows one of the missing texture's two colours, or a mix of
// them where its cells meet (every channel between the two), and some show
// each colour.
void ExpectMissingTexture(const test::WindowImage& image, const std::vector<Pixel>& pixels,
                          const std::vector<Probe>& colours)
{
    ASSERT_EQ(colours.size(), 2u);
    std::vector<int> seen(colours.size(), 0);
    for (const Pixel& pixel : pixels) {
        const std::uint32_t rgb = image.At(pixel.x, pixel.y);
        for (std::size_t k = 0; k < colours.size(); ++k) {
            seen[k] += Near(rgb, colours[k].expected) ? 1 : 0;
        }
        for (int shift : {0, 8, 16}) {
            const int a = Channel(colours[0].expected, shift);
            const int b = Channel(colours[1].expected, shift);
            const int c = Channel(rgb, shift);
            EXPECT_TRUE(c + 4 >= std::min(a, b) && c <= std::max(a, b) + 4)
                << "at " << pixel.x << ", " << pixel.y << ": " << std::hex << rgb;
        }
    }
    for (std::size_t k = 0; k < colours.size(); ++k) {
        EXPECT_GT(seen[k], 0) << "no pixel of colour " << std::hex << colours[k].expected;
    }
}

TEST_F(SceneFrameTest, FixtureSceneColours)
{
    // The camera stands 100 units behind the world origin, so objects at z 0
    // are 100 units away.
    constexpr float kCamera[3] = {0.0f, 0.0f, -100.0f};
    SetScreenCamera(kCamera, kIdentity, 1);
    // Linear fog: nothing up to depth 200, half towards blue from 2000 on;
    // the clear colour becomes the fog colour.
    constexpr float kFarLevel = 0.5f;
    BuildLinearFogTable(kBlue, 0.0f, kFarLevel);
    ASSERT_TRUE(IsFogEnabled());

    const ObjectHandle square = FindObject("SQUARE");
    // An opaque red square, and a green one blended at alpha 128 in front of it.
    constexpr float kOpaqueAt[3] = {-32.0f, 6.0f, 0.0f};
    constexpr float kBlendedAt[3] = {-26.0f, 0.0f, -10.0f};
    const std::int32_t opaque = CreateObject(square, kOpaqueAt, kIdentity, 1, -1, 0);
    const std::int32_t blended =
        CreateObject(square, kBlendedAt, kIdentity, 1, -1, kObjectAlwaysLate);
    SetObjectTextureOverride(blended, kGreenTexture);
    SetObjectAlpha(blended, 128);

    // A red parent with a green child 16 along its x, then the parent moved
    // and turned a quarter about z: the child follows to 16 along world y.
    constexpr float kParentBefore[3] = {-30.0f, -20.0f, 0.0f};
    constexpr float kParentAfter[3] = {-8.0f, -20.0f, 0.0f};
    constexpr float kChildOffset[3] = {16.0f, 0.0f, 0.0f};
    const std::int32_t parent = CreateObject(square, kParentBefore, kIdentity, 1, -1, 0);
    const std::int32_t child = CreateObject(square, kChildOffset, kIdentity, 0, parent, 0);
    SetObjectTextureOverride(child, kGreenTexture);
    SetObjectTransform(parent, kParentAfter, kQuarterTurn);

    // A red square 8000 units away, fogged half way to blue.
    constexpr float kFarAt[3] = {1850.0f, -1450.0f, 7900.0f};
    const std::int32_t distant = CreateObject(FindObject("FAR"), kFarAt, kIdentity, 1, -1, 0);

    // The mosaic: 45 textures drawn from a texture set that is not loaded,
    // and an environment map from a loader of 46 textures for a binding of 8;
    // every image it lacks is the missing one.
    constexpr float kMosaicAt[3] = {33.0f, -28.0f, 0.0f};
    constexpr std::int32_t kAbsentLoader = 7;
    const std::int32_t mosaic = CreateObject(FindObject("MOSAIC"), kMosaicAt, kIdentity, 1, -1, 0);
    SetObjectTextureSet(mosaic, kAbsentLoader);
    SetObjectEnvMap(mosaic, MakeObjectHandle(0, 0), 1.0f);

    // A white-textured quad tinted yellow and an untextured cyan triangle.
    ObjectHandle white = 0;
    ASSERT_NE(FindTexture("WHITE", &white), nullptr);
    constexpr float kQuad[12] = {12, 2, 0, 28, 2, 0, 28, 14, 0, 12, 14, 0};
    constexpr float kTriangle[9] = {30, 0, 0, 40, 0, 0, 35, 14, 0};
    ASSERT_EQ(AddPolyInstance(4, white, kQuad, static_cast<std::int32_t>(kYellow), 0), 0);
    ASSERT_EQ(AddPolyInstance(3, kNoObjectHandle, kTriangle, static_cast<std::int32_t>(kCyan), 0),
              1);

    // Blits along the top: white faded half way, the halves texture plain and
    // mirrored, a name that is not found.
    const BlitRect fadedRect{8, 8, 60, 40};
    const BlitRect plainRect{76, 8, 60, 40};
    const BlitRect mirroredRect{144, 8, 60, 40};
    const BlitRect missingRect{212, 8, 60, 40};
    const BlitPtr faded = PlaceBlit("WHITE", fadedRect, kFindThrow);
    faded->fade = 128;
    faded->Commit();
    const BlitPtr plain = PlaceBlit("HALVES", plainRect, kFindThrow);
    const BlitPtr mirrored = PlaceBlit("HALVES", mirroredRect, kFindThrow);
    mirrored->mirror = 1;
    mirrored->Commit();
    const BlitPtr missing = PlaceBlit("NOSUCH", missingRect, kFindQuiet);

    // Probes inside each shape, at pixels the game's projection computes.
    const Pixel redOnly = Project(-36.0f, 10.0f, 0.0f);
    const Pixel overlap = Project(-29.0f, 3.0f, -10.0f);
    const Pixel greenOnly = Project(-22.0f, -4.0f, -10.0f);
    const float alpha = 128.0f / 255.0f;
    const float fog = std::floor(kFarLevel * 255.0f) / 255.0f;
    std::vector<Probe> probes = {
        {"background", {4, 232}, kBlue},
        {"opaque textured square", redOnly, kRed},
        {"blended over opaque", overlap, EncodeRgb(1.0f - alpha, alpha, 0.0f)},
        {"blended over the background", greenOnly, EncodeRgb(0.0f, alpha, 1.0f - alpha)},
        {"moved parent", Project(-8.0f, -20.0f, 0.0f), kRed},
        {"parent's old place", Project(-30.0f, -20.0f, 0.0f), kBlue},
        {"child of the moved parent", Project(-8.0f, -4.0f, 0.0f), kGreen},
        {"child's place without the turn", Project(8.0f, -20.0f, 0.0f), kBlue},
        {"far object in linear fog", Project(1850.0f, -1450.0f, 7900.0f),
         EncodeRgb(1.0f - fog, 0.0f, fog)},
        {"textured quad", Project(20.0f, 8.0f, 0.0f), kYellow},
        {"untextured triangle", Project(35.0f, 5.0f, 0.0f), kCyan},
        {"beside the triangle, towards its missing fourth corner", Project(8.0f, 1.0f, 0.0f),
         kBlue},
        {"faded blit", fadedRect.At(0.5f, 0.5f), EncodeRgb(1.0f - alpha, 1.0f - alpha, 1.0f)},
        {"blit's left half", plainRect.At(0.2f, 0.5f), kRed},
        {"blit's right half", plainRect.At(0.8f, 0.5f), kGreen},
        {"mirrored blit's left half", mirroredRect.At(0.2f, 0.5f), kGreen},
        {"mirrored blit's right half", mirroredRect.At(0.8f, 0.5f), kRed},
    };
    const std::vector<Probe> missingProbes = MissingTextureProbes(missingRect);
    ASSERT_EQ(missingProbes.size(), 2u) << "the missing texture has two colours";
    probes.insert(probes.end(), missingProbes.begin(), missingProbes.end());
    // The mosaic's column of pixels: only the missing texture's colours.
    std::vector<Pixel> mosaicColumn;
    for (float y = -27.5f; y < -5.0f; y += 1.0f) {
        mosaicColumn.push_back(Project(34.0f, y, 0.0f));
    }

    const test::WindowImage image = DrawUntil([&](const test::WindowImage& picture) {
        return picture.At(4, 232) == kBlue && picture.At(redOnly.x, redOnly.y) == kRed;
    });
    ASSERT_FALSE(image.pixels.empty());
    test::SavePicture(image, test::TestOutputFolder() / "scene.png");
    ExpectProbes(image, probes);
    ExpectMissingTexture(image, mosaicColumn, MissingTextureProbes(missingRect));
    EXPECT_EQ(rig->Frame().World().Lists().opaque_count, 5u) << "red, parent, child, far, mosaic";
    EXPECT_EQ(rig->Frame().World().Lists().late_count, 1u);
    for (std::int32_t object : {opaque, blended, parent, child, distant, mosaic}) {
        EXPECT_NE(GetWorldObject(object).flags & kObjectVisible, 0u) << object;
    }

    // Root list 0 emptied: neither the world nor the polygons are drawn, the
    // blits still are.
    for (std::int32_t root : {opaque, blended, parent, distant, mosaic}) {
        RemoveObject(root);
    }
    ASSERT_EQ(gRootListHeads[0], kNoObject);
    const Pixel quadCentre = Project(20.0f, 8.0f, 0.0f);
    const test::WindowImage blitsOnly = DrawUntil([&](const test::WindowImage& picture) {
        return picture.At(quadCentre.x, quadCentre.y) == kBlue;
    });
    ASSERT_FALSE(blitsOnly.pixels.empty());
    for (const Probe& probe : probes) {
        const bool blit = probe.at.y < fadedRect.y + fadedRect.height;
        const std::uint32_t expected = blit ? probe.expected : kBlue;
        const std::uint32_t seen = blitsOnly.At(probe.at.x, probe.at.y);
        EXPECT_TRUE(Near(seen, expected)) << "root list 0 empty: " << probe.what << ": " << std::hex
                                          << seen << ", expected " << expected;
    }
}

} // namespace
} // namespace cvn
