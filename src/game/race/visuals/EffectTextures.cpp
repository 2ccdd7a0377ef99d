/*
 * Prepares a race's effects: it resets the effect node pool, the skid marks and the car instances,
 * loads the car models, and then fills gEffectTextures by looking up each name of
 * kEffectTextureNames in turn. The order of these calls matters, because model loading puts work
 * on the node pool, so the pool is reset first. Every effect addresses its texture by its index in
 * the name table: sparks 0 to 5, shadow 6, environment maps 32 to 38.
 */
#include "game/race/visuals/EffectTextures.h"

#include "game/race/visuals/CarModelInstances.h"
#include "game/race/visuals/EffectNodes.h"
#include "game/race/visuals/SkidMarks.h"
#include "scene/SceneLookups.h"

#include <algorithm>

namespace cvn {

// The position of each name is the index used by the effect code; reordering it would break
// SparkPartCallback's frame-to-texture mapping, kShadowTexture and the environment map indices in
// CarParts.
const char* const kEffectTextureNames[kEffectTextureCount] = {
    "SPARK01A",     "SPARK02A",     "SPARK03A",   "SPARK04A",   "SPARK05A",    "SPARK06A",
    "SHADBLUR",     "SKID04",       "FBALL00",    "FBALL01",    "FBALL02",     "FBALL03",
    "FBALL04",      "FBALL05",      "FBALL06",    "FBALL08",    "FBALL09",     "FBALL10",
    "FBALL12",      "FBALL14",      "FBALL15",    "FBALL16",    "FBALL18",     "FBALL20",
    "FBALL21",      "FBALL22",      "FBALL24",    "FBALL25",    "FBALL26",     "FBALL27",
    "FBALL28",      "FBALL30",      "REF_BCLOUD", "REF_WCLOUD", "REF_BTUNNEL", "REF_WTUNNEL",
    "REF_BTUNNEL2", "REF_WTUNNEL2", "REF_WCLOUDA"};

ObjectHandle gEffectTextures[kEffectTextureCount];

void LoadEffectTextures(bool race)
{
    // The pool first: the model load starts the track's flags on it.
    InitEffectNodePool();
    ResetSkidMarks();
    ClearCarInstances();
    LoadCarModels(race);
    // Zeroed before the lookups, so a reload cannot leave a handle from an earlier load in a slot;
    // InstallShadow treats 0 as no texture.
    std::fill(std::begin(gEffectTextures), std::end(gEffectTextures), ObjectHandle{0});
    for (int i = 0; i < kEffectTextureCount; ++i) {
        FindTexture(kEffectTextureNames[i], &gEffectTextures[i]);
    }
}

} // namespace cvn
