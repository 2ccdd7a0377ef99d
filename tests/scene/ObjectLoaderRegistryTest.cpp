/*
 * Tests the process-wide loader registry: it registers by folder name, resolves indices and
 * handles, adds loaders for names already known, trims back to a saved count of pinned loaders,
 * caps the count at MaxLoaderSlots, and searches all loaders in index order under three failure
 * modes. Because the registry is shared state, the fixture clears it on construction and
 * destruction, and every test starts from four sandbox folders. Upload marks are checked against
 * the index a loader holds, not the loader itself.
 */
#include "scene/ObjectLoaderRegistry.h"

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TexturesRomWriter.h"
#include "scene/LoaderSlots.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace cvn {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

// A folder of one object and one texture, named after the folder.
fixtures::RomFolder NamedFolder(const std::string& object, const std::string& texture)
{
    fixtures::RomFolder folder;
    // Every folder has an object named SHARED, so a search by that name finds more than one
    // loader; both objects have no levels.
    folder.objects = {{.name = object}, {.name = "SHARED"}};
    folder.textures = {fixtures::MakeTexture(texture, 3, 8, 8)};
    return folder;
}

class RegistryTest : public testing::Test
{
protected:
    RegistryTest()
    {
        ClearObjectLoaders();
        for (const char* name : {"STATIC", "HUD", "TRACKS/TRACK1", "CARS/CAR1/COL1"}) {
            sandbox.Write(name,
                          NamedFolder(std::string("OBJ_") + name, std::string("TEX_") + name));
        }
    }
    ~RegistryTest() override { ClearObjectLoaders(); }

    // A loader outside the registry; the index 0 passed in is replaced when AddObjectLoader
    // registers it.
    std::unique_ptr<ObjectLoader> Loaded(const std::string& folder)
    {
        auto loader = std::make_unique<ObjectLoader>(0, folder, false);
        loader->LoadDirectory();
        return loader;
    }

    fixtures::AssetSandbox sandbox;
};

TEST_F(RegistryTest, GetOrCreateRegistersOnce)
{
    const std::shared_ptr<ObjectLoader> first = GetOrCreateObjectLoader("STATIC");
    EXPECT_EQ(GetOrCreateObjectLoader("STATIC"), first);
    EXPECT_EQ(ObjectLoaderCount(), 1);
    EXPECT_EQ(first->GetIndex(), 0);
    // Registering does not read the directory, so the new loader has no objects yet.
    EXPECT_EQ(first->GetObjectCount(), 0) << "nothing is read";
    EXPECT_EQ(GetObjectLoader(0), first);
    // A handle resolves through its low half, the loader index, here 0.
    EXPECT_EQ(GetObjectLoader(MakeObjectHandle(1, 0)), first) << "the low half of a handle";
}

TEST_F(RegistryTest, ALoaderStaysRegisteredWhenItsDirectoryCannotBeRead)
{
    const std::shared_ptr<ObjectLoader> missing = GetOrCreateObjectLoader("NOT/THERE");
    // The failed read leaves the registration in place, so asking again returns the same loader
    // and no second one.
    EXPECT_THROW(missing->LoadDirectory(), std::ios_base::failure);
    EXPECT_EQ(GetOrCreateObjectLoader("NOT/THERE"), missing);
    EXPECT_EQ(ObjectLoaderCount(), 1);
}

TEST_F(RegistryTest, AddedLoaderOfARegisteredName)
{
    const std::shared_ptr<ObjectLoader> older = GetOrCreateObjectLoader("STATIC");
    older->LoadDirectory();
    std::unique_ptr<ObjectLoader> newer = Loaded("STATIC");
    ObjectLoader* added = newer.get();
    // The added loader takes the next index, 1, and its entry handles are renumbered from loader 0
    // to loader 1.
    EXPECT_EQ(AddObjectLoader(std::move(newer)), 1);
    EXPECT_EQ(added->GetIndex(), 1);
    EXPECT_EQ(added->GetEntry(0).handle, MakeObjectHandle(0, 1)) << "handles renumbered";
    EXPECT_EQ(GetObjectLoader(1).get(), added);
    // Lookup by name keeps returning the older loader; the name map is not overwritten by the
    // addition.
    EXPECT_EQ(GetOrCreateObjectLoader("STATIC"), older);
    // Searches go in registry order, so the older loader's entry is found first.
    EXPECT_EQ(FindObjectEntry("OBJ_STATIC", kFindQuiet), &older->GetEntry(0)) << "registry order";
    EXPECT_THROW(AddObjectLoader(nullptr), std::invalid_argument);
}

TEST_F(RegistryTest, TrimKeepsThePinnedLoaders)
{
    for (const char* name : {"STATIC", "HUD", "TRACKS/TRACK1"}) {
        GetOrCreateObjectLoader(name);
    }
    // The first three loaders become pinned; the loader added at 3 and NOT/THERE at 4 are not.
    EXPECT_EQ(SaveObjectLoaderCount(), 3);
    AddObjectLoader(Loaded("CARS/CAR1/COL1"));
    const std::shared_ptr<ObjectLoader> kept = GetOrCreateObjectLoader("NOT/THERE");
    TrimObjectLoaders();
    EXPECT_EQ(ObjectLoaderCount(), 3);
    // Only the test's own pointer is left, so the registry released NOT/THERE.
    EXPECT_EQ(kept.use_count(), 1) << "the registry let go of it";
    EXPECT_EQ(AddObjectLoader(Loaded("CARS/CAR1/COL1")), 3);
    // The trim also removed NOT/THERE's name, so it is created anew after CARS/CAR1/COL1 at 3, at
    // index 4.
    EXPECT_EQ(GetOrCreateObjectLoader("NOT/THERE")->GetIndex(), 4) << "its name left the map";
}

TEST_F(RegistryTest, TrimmingADuplicateNameKeepsThePinnedLoaderFindable)
{
    const std::shared_ptr<ObjectLoader> pinned = GetOrCreateObjectLoader("STATIC");
    SaveObjectLoaderCount();
    // A second STATIC at index 1 beyond the saved count; trimming it must not remove the name that
    // maps to the pinned loader at 0.
    AddObjectLoader(Loaded("STATIC"));
    TrimObjectLoaders();
    EXPECT_EQ(GetOrCreateObjectLoader("STATIC"), pinned);
    EXPECT_EQ(ObjectLoaderCount(), 1);
}

TEST_F(RegistryTest, WithoutASavedCountTrimRemovesEverything)
{
    GetOrCreateObjectLoader("STATIC");
    GetOrCreateObjectLoader("HUD");
    // With no saved count the pin is zero, so all loaders go and indices restart at 0.
    TrimObjectLoaders();
    EXPECT_EQ(ObjectLoaderCount(), 0);
    EXPECT_EQ(GetOrCreateObjectLoader("HUD")->GetIndex(), 0);
}

TEST_F(RegistryTest, ClearForgetsTheSavedCount)
{
    GetOrCreateObjectLoader("STATIC");
    SaveObjectLoaderCount();
    // Clearing also resets the saved count, so the later trim removes HUD.
    ClearObjectLoaders();
    EXPECT_EQ(ObjectLoaderCount(), 0);
    GetOrCreateObjectLoader("HUD");
    TrimObjectLoaders();
    EXPECT_EQ(ObjectLoaderCount(), 0);
}

TEST_F(RegistryTest, UnregisteredIndicesAreRefused)
{
    GetOrCreateObjectLoader("STATIC");
    // Only index 0 is registered, so -1, 1 and 500 are each refused with the index in the message.
    for (std::int32_t index : {-1, 1, 500}) {
        EXPECT_THAT([&] { static_cast<void>(GetObjectLoader(static_cast<ObjectHandle>(index))); },
                    ThrowsMessage<std::runtime_error>(
                        fmt::format("Unable to determine object loader by index {}", index)));
    }
}

TEST_F(RegistryTest, TheHundredAndFortyFirstLoaderIsRefused)
{
    for (std::int32_t i = 0; i < MaxLoaderSlots; ++i) {
        GetOrCreateObjectLoader(fmt::format("F{}", i));
    }
    // At the limit an existing name still resolves to its loader, since no new slot is needed.
    EXPECT_EQ(GetOrCreateObjectLoader("F7")->GetIndex(), 7) << "a registered name still works";
    const auto limit =
        ThrowsMessage<std::runtime_error>(AllOf(HasSubstr("\"EXTRA\""), HasSubstr("140")));
    // A 141st name is refused with a message quoting the name and the limit, through both
    // GetOrCreate and Add, and the count stays at 140.
    EXPECT_THAT([] { GetOrCreateObjectLoader("EXTRA"); }, limit);
    auto extra = std::make_unique<ObjectLoader>(0, "EXTRA", false);
    EXPECT_THAT([&] { AddObjectLoader(std::move(extra)); }, limit);
    EXPECT_EQ(ObjectLoaderCount(), MaxLoaderSlots);
}

TEST_F(RegistryTest, SearchModes)
{
    for (const char* name : {"STATIC", "HUD"}) {
        GetOrCreateObjectLoader(name)->LoadDirectory();
    }
    test::LogCapture log;
    const ObjectEntry* shared = FindObjectEntry("SHARED", kFindThrow);
    ASSERT_NE(shared, nullptr);
    // SHARED is entry 1 of both loaders; STATIC at index 0 wins, giving handle (1, 0).
    EXPECT_EQ(shared->handle, MakeObjectHandle(1, 0)) << "the lowest index wins";
    EXPECT_EQ(GetObjectAnywhere("OBJ_HUD").handle, MakeObjectHandle(0, 1));
    EXPECT_EQ(FindLoadedTexture("TEX_HUD", kFindQuiet)->handle, MakeObjectHandle(0, 1));
    EXPECT_EQ(log.Text(), "");

    // Quiet mode returns null and logs nothing; warn mode returns null with one [W] line per
    // search.
    EXPECT_EQ(FindObjectEntry("NOPE", kFindQuiet), nullptr);
    EXPECT_EQ(FindLoadedTexture("NOPE", kFindQuiet), nullptr);
    EXPECT_EQ(log.Text(), "");

    EXPECT_EQ(FindObjectEntry("NOPE", kFindWarn), nullptr);
    EXPECT_EQ(FindLoadedTexture("NOPE", kFindWarn), nullptr);
    EXPECT_EQ(log.Text(), "[W] Was unable to find object \"NOPE\" in any loaded object loader\n"
                          "[W] Was unable to find texture \"NOPE\" in any loaded texture loader\n");
    log.Clear();

    const std::string objectError = "Unable to find object \"NOPE\" in any loaded object loader";
    const std::string textureError = "Unable to find texture \"NOPE\" in any loaded texture loader";
    // Throw mode logs an [E] line and then throws the same text; GetObjectAnywhere behaves the
    // same, giving three [E] lines for three calls.
    EXPECT_THAT([] { FindObjectEntry("NOPE", kFindThrow); },
                ThrowsMessage<std::runtime_error>(objectError));
    EXPECT_THAT([] { GetObjectAnywhere("NOPE"); }, ThrowsMessage<std::runtime_error>(objectError));
    EXPECT_THAT([] { FindLoadedTexture("NOPE", kFindThrow); },
                ThrowsMessage<std::runtime_error>(textureError));
    EXPECT_EQ(log.Text(),
              "[E] " + objectError + "\n[E] " + objectError + "\n[E] " + textureError + "\n");
}

TEST_F(RegistryTest, UploadMarksLiveWithThePosition)
{
    GetOrCreateObjectLoader("STATIC");
    EXPECT_EQ(GetObjectLoaderUploads(0), 0u);
    // Marks combine by bitwise or, so both bits are set after the two calls.
    MarkObjectLoaderUploaded(0, kLoaderModelsUploaded);
    MarkObjectLoaderUploaded(0, kLoaderTexturesUploaded);
    EXPECT_EQ(GetObjectLoaderUploads(0), kLoaderModelsUploaded | kLoaderTexturesUploaded);
    // With no saved count the trim removes the loader, and a new STATIC at index 0 starts without
    // marks.
    TrimObjectLoaders();
    GetOrCreateObjectLoader("STATIC");
    EXPECT_EQ(GetObjectLoaderUploads(0), 0u);
}

} // namespace
} // namespace cvn
