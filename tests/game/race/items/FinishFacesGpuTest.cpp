// The faces a finish-line object's selector picks get the "FINISH" texture,
// and the object's GPU model is rebuilt with it.
#include "../../../scene/SceneGpuFixture.h"

#include "fixtures/TexturesRomWriter.h"
#include "game/race/items/WorldItems.h"
#include "game/race/visuals/CarModelInstances.h"
#include "scene/GpuAssetServices.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace cvn::test {
namespace {

// The fixture's ROM folder holds one object, LINE, with a single level of four faces over four
// vertices, and two textures in the order ROAD then FINISH, so texture index 1 in the checks below
// is FINISH.
class FinishFacesTest : public SceneGpuTest
{
protected:
    void SetUp() override
    {
        SceneGpuTest::SetUp();
        fixtures::RomFolder folder;
        fixtures::RomLod level;
        level.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        level.faces = {{0, 1, 2, 0}, {1, 3, 2, 0}, {0, 2, 3, 0}, {0, 1, 3, 0}};
        level.normals = {{}, {}, {}, {}};
        folder.objects = {{.name = "LINE", .lods = {level}}};
        folder.textures = {fixtures::MakeTexture("ROAD", 3, 8, 8),
                           fixtures::MakeTexture("FINISH", 3, 8, 8)};
        sandbox.Write("FINISHLINE", folder);
        // Handle 0 means none: the object must not be loader 0's first.
        sandbox.Write("PAD", {});
        GetOrCreateObjectLoader("PAD")->LoadDirectory();
        loader_ = LoadObjectLoader("FINISHLINE");
        model_ = FindObject("LINE");
        // Clearing the finish list here and again in TearDown keeps registrations made by one test
        // out of the next.
        ClearFinishObjects();
    }
    void TearDown() override
    {
        ClearFinishObjects();
        SceneGpuTest::TearDown();
    }

    // Reads the texture index of each face on level 0 of LINE from the loader's object table, in
    // face order, so each expectation is written as one entry per face.
    std::vector<std::uint16_t> FaceTextures()
    {
        std::vector<std::uint16_t> out;
        for (const ObjectFaceRecord& face :
             GetObjectLoader(loader_)->GetObject(GetHandleIndex(model_)).levels[0].faces) {
            out.push_back(face.texture);
        }
        return out;
    }
    // Selector -1 covers all four faces, so this puts every face back on texture 0 before a case
    // runs; the returned bool is dropped.
    void ResetFaces() { static_cast<void>(SetModelFaceTexture(model_, 0, -1, 0)); }

    std::int32_t loader_ = -1;
    ObjectHandle model_ = 0;
};

TEST_F(FinishFacesTest, SelectorChoosesTheFaces)
{
    struct Case
    {
        int selector;
        bool written;
        std::vector<std::uint16_t> faces;
    };
    // Each case gives a selector, whether a write is reported and the textures that result: 0 and
    // 3 pick one face by index, 4 is past the last face and changes nothing, -1 and -9 cover all
    // four faces, and -2 covers the first two.
    const std::vector<Case> cases = {{0, true, {1, 0, 0, 0}},  {3, true, {0, 0, 0, 1}},
                                     {4, false, {0, 0, 0, 0}}, {-1, true, {1, 1, 1, 1}},
                                     {-2, true, {1, 1, 0, 0}}, {-9, true, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        ResetFaces();
        EXPECT_EQ(SetModelFaceTexture(model_, 0, c.selector, 1), c.written) << c.selector;
        EXPECT_EQ(FaceTextures(), c.faces) << c.selector;
    }
    // LINE has only level 0, and handle 0 names no object, so both calls report that nothing was
    // written.
    EXPECT_FALSE(SetModelFaceTexture(model_, 1, -1, 1)) << "no second level";
    EXPECT_FALSE(SetModelFaceTexture(0, 0, -1, 1));
}

TEST_F(FinishFacesTest, FinishTextureGoesOnTheRegisteredFacesOnce)
{
    // Selector -2 marks faces 0 and 1 and selector 3 marks face 3, so one apply gives {1, 1, 0,
    // 1}.
    RegisterFinishObject(model_, -2);
    RegisterFinishObject(model_, 3);
    ApplyFinishTexture();
    EXPECT_EQ(FaceTextures(), (std::vector<std::uint16_t>{1, 1, 0, 1}));
    EXPECT_EQ(FinishObjectCount(), 0);
    const auto& models = modelManager->GetModels(loader_);
    ASSERT_FALSE(models.empty());
    const std::vector<std::uint16_t>& used = models[0]->GetTextures();
    EXPECT_NE(std::find(used.begin(), used.end(), 1), used.end()) << "the model was rebuilt";
    ResetFaces();
    // The first apply emptied the finish list, so this second apply leaves the reset faces on
    // texture 0.
    ApplyFinishTexture();
    EXPECT_EQ(FaceTextures(), (std::vector<std::uint16_t>{0, 0, 0, 0}));
}

} // namespace
} // namespace cvn::test
