#include "game/race/SceneServicesStandIn.h"

#include <algorithm>

namespace cvn {
namespace {

SceneStandIn gSceneStandIn;

} // namespace

SceneStandIn& GetSceneStandIn()
{
    return gSceneStandIn;
}

void ResetSceneStandIn()
{
    gSceneStandIn = SceneStandIn{};
}

ObjectHandle FindObject(std::string_view name)
{
    const auto found = gSceneStandIn.objects.find(name);
    return found != gSceneStandIn.objects.end() ? found->second : 0;
}

std::int32_t CreateInstance(ObjectHandle handle, const float* position, const float* rotation,
                            std::int32_t parent, std::uint32_t flags)
{
    SceneStandIn::Instance instance{handle, {}, {}, parent, flags};
    std::copy(position, position + 3, instance.position);
    std::copy(rotation, rotation + 9, instance.rotation);
    gSceneStandIn.instances.push_back(instance);
    return static_cast<std::int32_t>(gSceneStandIn.instances.size()) - 1;
}

void LoadPhaseTextures(int phase)
{
    gSceneStandIn.phases.push_back(phase);
}

int LoadTextureBank(std::string_view folder, bool)
{
    gSceneStandIn.banks.emplace_back(folder);
    if (gSceneStandIn.failing_banks.contains(folder)) {
        return -1;
    }
    return static_cast<int>(gSceneStandIn.banks.size()) - 1;
}

const TextureEntry* FindTexture(std::string_view name, ObjectHandle* out)
{
    gSceneStandIn.texture_lookups.emplace_back(name);
    const auto found = gSceneStandIn.textures.find(name);
    if (out != nullptr) {
        *out = found != gSceneStandIn.textures.end() ? found->second : 0;
    }
    return nullptr;
}

} // namespace cvn
