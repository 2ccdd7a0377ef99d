// The model handle table: 29 parts per car, looked up in the car's own
// folder, then the effect and track item models by name anywhere.

#include "game/race/visuals/CarModelInstances.h"

#include "game/race/car/CarSets.h"
#include "game/race/items/WorldItems.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/SceneLookups.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace cvn {
namespace {

// Cars whose parts are resolved in a race; the front end resolves all twelve.
constexpr int kRaceCars = 8;
constexpr int kFrontEndCars = 12;

// Order matches the kPart* offsets: 0 FRAME1, 3 BRAKES1, 8 H0_L, and from 14 five panels, each
// with variants D0, D1 and D2.
constexpr std::array<const char*, kCarModelParts> kPartNames = {
    "FRAME1", "WHEEL0", "WBLUR0",  "BRAKES1", "D0_WD1", "D0_WF1", "D0_WP1", "D0_WB1",
    "H0_L",   "H0_R",   "H1_L",    "H1_R",    "H2_L",   "H2_R",   "D0_FR1", "D1_FR1",
    "D2_FR1", "D0_FL1", "D1_FL1",  "D2_FL1",  "D0_RR1", "D1_RR1", "D2_RR1", "D0_RL1",
    "D1_RL1", "D2_RL1", "D0_TOP1", "D1_TOP1", "D2_TOP1"};

// Both ends are included, counting down when first > last: ("FLAG2L", 2, 0) gives FLAG2L2,
// FLAG2L1, FLAG2L0. If the ends are equal, one name is added.
void AddNumbered(std::vector<std::string>& names, const std::string& stem, int first, int last,
                 const std::string& tail = "")
{
    const int step = first <= last ? 1 : -1;
    for (int n = first;; n += step) {
        names.push_back(stem + std::to_string(n) + tail);
        if (n == last) {
            break;
        }
    }
}

// Names of the table from kFirstEffectModel on, in table order.
std::vector<std::string> BuildSharedNames()
{
    // These eight names take indices 348..355, so CARBLAST1 lands at 356 (kModelCarBlast), SPARKO3
    // at 371, SMOKE1 at 372, SPLASH1 at 436 and CONE1L1 at 452 (kFirstTrackModel). The full list
    // has 203 names, reaching exactly index 550.
    std::vector<std::string> names = {"HULKL1",     "FINISH2O1",    "CHECKPOINTL1", "AAANULLOBJ",
                                      "POST2REDO1", "POST2GREENO1", "POST2BLUEO1",  "MGUVARROWS"};
    AddNumbered(names, "CARBLAST", 1, 15);
    names.emplace_back("SPARKO3");
    for (const char* stem : {"SMOKE", "SMOKE_FAST", "SMOKE_DARK", "DUST", "SPLASH"}) {
        AddNumbered(names, stem, 1, 16);
    }
    names.emplace_back("CONE1L1");
    names.emplace_back("CONE2L1");
    AddNumbered(names, "METERL", 1, 5);
    AddNumbered(names, "TMUNCHL", 1, 6);
    for (const char* stem : {"TREEHIT1L", "TREEHIT2L", "TREEHIT3L", "TREEHIT4L"}) {
        AddNumbered(names, stem, 1, 3);
    }
    AddNumbered(names, "WINDOWAL", 1, 7);
    AddNumbered(names, "WINDOWBL", 1, 7);
    for (const char* stem : {"PMUNCH_01L", "PMUNCH_02L", "PMUNCH_03L"}) {
        AddNumbered(names, stem, 1, 2);
    }
    AddNumbered(names, "FENCEL", 1, 12);
    for (const char* stem : {"CROWD0L", "CROWD1L", "CROWD2L"}) {
        AddNumbered(names, stem, 1, 4);
    }
    AddNumbered(names, "FLAG1AL", 9, 0);
    AddNumbered(names, "FLAG2L", 2, 0);
    AddNumbered(names, "FLAG2L", 9, 3);
    AddNumbered(names, "FLAG3L", 6, 0);
    AddNumbered(names, "FLAG3L", 9, 7);
    return names;
}

const std::vector<std::string>& SharedNames()
{
    // Built once on first use; the strings stay alive, so pointers returned by ModelName remain
    // valid.
    static const std::vector<std::string> names = BuildSharedNames();
    return names;
}

// "TEMP" + part name, per part.
const std::array<std::string, kCarModelParts>& CarPartNames()
{
    static const std::array<std::string, kCarModelParts> names = [] {
        std::array<std::string, kCarModelParts> out;
        for (int p = 0; p < kCarModelParts; ++p) {
            out[p] = std::string("TEMP") + kPartNames[p];
        }
        return out;
    }();
    return names;
}

} // namespace

ObjectHandle gModelIdTable[kModelIdCount];

// Car indices wrap by part: index 100 gives part 100 % 29 = 13, "TEMPH2_R". Since 348 = 12 × 29,
// every front-end car has its own range. Indices outside the table give an empty name.
const char* ModelName(int index)
{
    if (index < 0 || index >= kModelIdCount) {
        return "";
    }
    if (index < kFirstEffectModel) {
        return CarPartNames()[index % kCarModelParts].c_str();
    }
    return SharedNames()[index - kFirstEffectModel].c_str();
}

// Entries still holding kNoObjectHandle, such as unloaded cars or effects outside a race, come
// back as 0.
ObjectHandle ModelHandle(int index)
{
    if (index < 0 || index >= kModelIdCount || gModelIdTable[index] == kNoObjectHandle) {
        return 0;
    }
    return gModelIdTable[index];
}

void LoadCarModels(bool race)
{
    // Clearing first leaves race cars 8..11, and every shared entry outside a race, as
    // kNoObjectHandle. Each car part is searched only in that car's loader, with kFindThrow;
    // effects and track items are looked up by name with FindObject.
    std::fill(std::begin(gModelIdTable), std::end(gModelIdTable), kNoObjectHandle);
    const int cars = race ? kRaceCars : kFrontEndCars;
    for (int k = 0; k < cars; ++k) {
        const std::int32_t loader = gCarSetIds[k];
        for (int p = 0; p < kCarModelParts; ++p) {
            gModelIdTable[k * kCarModelParts + p] =
                FindObjectInLoaders(CarPartNames()[p], loader, loader, kFindThrow);
        }
    }
    if (!race) {
        return;
    }
    for (int i = kFirstEffectModel; i < kModelIdCount; ++i) {
        gModelIdTable[i] = FindObject(ModelName(i));
    }
    RefreshWorldItems();
}

} // namespace cvn
