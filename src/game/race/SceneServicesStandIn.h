#pragma once
// STAND-IN for the scene layer's engine services that a track load calls:
// object and texture lookups, world object creation and the synchronous
// texture-bank loads. They live here, in one file, until the scene core
// provides them; the real ones replace this include. Each call is recorded so
// tests can see what a load asked of the scene, and tests choose what the
// lookups find and which banks fail.

#include "assets/ObjectHandle.h"
#include "assets/TextureEntry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// Handle of a loaded object by name, 0 when none.
ObjectHandle FindObject(std::string_view name);

// Creates a world object and returns its id (ids count up from 0 here).
std::int32_t CreateInstance(ObjectHandle handle, const float* position, const float* rotation,
                            std::int32_t parent, std::uint32_t flags);

// Loads the asset folders of a game phase; the race ignores the result.
void LoadPhaseTextures(int phase);

// Loads an asset folder synchronously; its loader index, negative on failure.
int LoadTextureBank(std::string_view folder, bool reset_first);

// The decoded texture of that name; its handle goes to out (0 when unknown).
const TextureEntry* FindTexture(std::string_view name, ObjectHandle* out = nullptr);

// What the stand-ins were asked, and what they answer.
struct SceneStandIn
{
    struct Instance
    {
        ObjectHandle handle;
        float position[3];
        float rotation[9];
        std::int32_t parent;
        std::uint32_t flags;
    };

    std::vector<Instance> instances;
    std::vector<int> phases;
    std::vector<std::string> banks;
    std::vector<std::string> texture_lookups;
    // Answers: handles by object name and by texture name; banks that fail.
    std::map<std::string, ObjectHandle, std::less<>> objects;
    std::map<std::string, ObjectHandle, std::less<>> textures;
    std::set<std::string, std::less<>> failing_banks;
};

SceneStandIn& GetSceneStandIn();
void ResetSceneStandIn();

} // namespace cvn
