/*
 * Builds the car and effect model folders and the hand-placed cars that race world tests draw, and
 * turns world objects back into names. LoadModels writes each folder into the sandbox and loads it
 * through the loader registry straight away, in a fixed order: the pinned folder, then one
 * car-parts folder per car asked for, then the effects folder, then the effect textures. PlaceCar
 * fills in a slot's state and view by hand, and BuildCars makes visuals only for the slots already
 * live, so slots are placed before BuildCars runs.
 */
#include "RaceWorldFixture.h"

#include "core/GameMatrix.h"
#include "fixtures/TexturesRomWriter.h"
#include "game/race/car/CarSets.h"
#include "game/race/records/RaceState.h"
#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectTextures.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/PolyInstances.h"
#include "scene/SceneLookups.h"
#include "scene/WorldObjects.h"

#include <algorithm>

namespace cvn::test {

fixtures::RomFolder EffectsFolder(const std::set<std::string>& missing)
{
    fixtures::RomFolder folder;
    const fixtures::RomLod level = SquareLevel();
    for (int i = kFirstEffectModel; i < kModelIdCount; ++i) {
        // A name listed in missing is left out of the folder; every other name gets a copy of the
        // same single level.
        if (!missing.contains(ModelName(i))) {
            folder.objects.push_back({.name = ModelName(i), .lods = {level}});
        }
    }
    for (const char* name : kEffectTextureNames) {
        folder.textures.push_back(fixtures::MakeTexture(name, 3, 8, 8));
    }
    // FINISH goes in after all the effect textures, with the same format and size.
    folder.textures.push_back(fixtures::MakeTexture("FINISH", 3, 8, 8));
    return folder;
}

void RaceWorldTest::LoadModels(bool race, int cars, const std::set<std::string>& missing)
{
    // Handle 0 means "not found": loader 0's first object must be none of ours.
    fixtures::RomFolder pinned;
    pinned.objects = {{.name = "PINNED"}};
    sandbox_.Write("PINNED", pinned);
    GetOrCreateObjectLoader("PINNED")->LoadDirectory();
    for (int k = 0; k < cars; ++k) {
        const std::string name = "CARS/CAR" + std::to_string(k + 1);
        sandbox_.Write(name, CarPartsFolder());
        std::shared_ptr<ObjectLoader> loader = GetOrCreateObjectLoader(name);
        loader->LoadDirectory();
        // Each car's set id is the index of the loader that holds its own folder.
        gCarSetIds[k] = loader->GetIndex();
    }
    // The cars not asked for share the first car's folder.
    std::fill(std::begin(gCarSetIds) + cars, std::end(gCarSetIds), gCarSetIds[0]);
    sandbox_.Write("EFFECTS", EffectsFolder(missing));
    GetOrCreateObjectLoader("EFFECTS")->LoadDirectory();
    // The textures are loaded only once the EFFECTS folder is in the registry.
    LoadEffectTextures(race);
}

void RaceWorldTest::PlaceCar(std::int16_t slot)
{
    CarState& car = gCarState[slot];
    CarView& view = gCarView[slot];
    car.slot = slot;
    car.live = 1;
    car.place_state = -1;
    view.pose_valid = 1;
    // The identity orientation is what makes the car face +x.
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), view.orient);
    for (int i = 0; i < 4; ++i) {
        car.wheels[i].radius = 1.0f;
    }
    // Front wheels are at x = 4 and rear wheels at x = -4; the left and right wheels are at y = +3
    // and y = -3; all four sit at z = 1.
    view.wheel_offset[0] = {4.0f, 3.0f, 1.0f};
    view.wheel_offset[1] = {4.0f, -3.0f, 1.0f};
    view.wheel_offset[2] = {-4.0f, 3.0f, 1.0f};
    view.wheel_offset[3] = {-4.0f, -3.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const Vec3& o = view.wheel_offset[i];
        // The same offset with its axes reordered: the offset {4, 3, 1} becomes {3, -1, 4}.
        view.wheel_pos[i] = {o.y, -o.z, o.x};
        view.wheel_world_sim[i] = o;
    }
}

void RaceWorldTest::BuildCars()
{
    InitCarVisuals();
    for (std::int16_t slot = 0; slot < kCarSlots; ++slot) {
        // Slots that PlaceCar never made live get no visual.
        if (gCarState[slot].live != 0) {
            UpdateCarVisual(slot, gCarState[slot].car_model, true);
        }
    }
}

std::string ObjectNameOf(ObjectHandle handle)
{
    // Both empty handles return "" before any loader is looked up.
    if (handle == 0 || handle == kNoObjectHandle) {
        return "";
    }
    // The handle picks a loader, and its index picks the entry inside that loader.
    return GetObjectLoader(handle)->GetEntry(GetHandleIndex(handle)).name;
}

std::string InstanceModel(std::int32_t instance)
{
    return ObjectNameOf(GetWorldObject(instance).handle);
}

bool SelfHidden(std::int32_t instance)
{
    return (GetObjectFlags(instance) & kObjectHideSelf) != 0;
}

int LivePolygons()
{
    return static_cast<int>(
        std::count_if(gPolyInstanceList.records.begin(), gPolyInstanceList.records.end(),
                      [](const PolyInstance& record) { return record.vertex_count > 0; }));
}

} // namespace cvn::test
