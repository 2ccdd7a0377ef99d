#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_EXT_nonuniform_qualifier : require
// A world object's fragment: its texture, an environment map or both, lit or
// shaded, faded by the object's alpha (nothing is drawn at alpha 0), fogged.

#include "SceneUbo.glsl"
#include "ObjectUbo.glsl"
#include "Fog.glsl"

const int kEnvMapCount = 8;
const int kObjectTextureCount = 45;

layout(set = 1, binding = 1) uniform sampler2D envMaps[kEnvMapCount];
layout(set = 1, binding = 2) uniform sampler2D objectTextures[kObjectTextureCount];

layout(location = 2) in vec2 texCoord;
layout(location = 3) flat in int textureIndex;
layout(location = 4) in float shade;
layout(location = 5) flat in uint lit;
layout(location = 6) in float normalDotLight;
layout(location = 7) in vec2 reflectionCoord;
layout(location = 8) in float normalHeight;
layout(location = 9) flat in uint reflectionMode;

layout(location = 0) out vec4 outColour;

const float kLightScale = 0.5;

// Screen-space derivatives of a texture coordinate, taken where every fragment
// of the quad still runs: inside the branches below they would be undefined.
struct Gradients
{
    vec2 dx;
    vec2 dy;
};

vec4 Sample(sampler2D map, vec2 coord, Gradients g)
{
    return textureGrad(map, coord, g.dx, g.dy);
}

vec4 BaseColour(Gradients texGrad, Gradients envGrad)
{
    // An object without an environment map (index -1) shows its own texture:
    // the unwritten map descriptors must not be read.
    uint mode = object.envMapIndex >= 0 && object.envMapIndex < kEnvMapCount ? reflectionMode
                                                                             : kNoReflection;
    if (mode == kReflectionMode1) {
        return Sample(envMaps[nonuniformEXT(object.envMapIndex)], reflectionCoord, envGrad);
    }
    // The index comes from the model's data and the object's override: an index
    // past the array is undefined on a GPU, so it is kept inside.
    int slot = clamp(textureIndex, 0, kObjectTextureCount - 1);
    vec4 base = Sample(objectTextures[nonuniformEXT(slot)], texCoord, texGrad);
    if (mode == kReflectionMode2) {
        vec4 env = Sample(envMaps[nonuniformEXT(object.envMapIndex)], reflectionCoord, envGrad);
        return vec4(base.rgb + env.rgb * max(normalHeight, 0.0), base.a);
    }
    return base;
}

void main()
{
    Gradients texGrad = Gradients(dFdx(texCoord), dFdy(texCoord));
    Gradients envGrad = Gradients(dFdx(reflectionCoord), dFdy(reflectionCoord));
    vec4 q = BaseColour(texGrad, envGrad);
    vec3 rgb;
    if (lit == 1u) {
        float d = normalDotLight;
        rgb = d > 0.0 ? q.rgb * kLightScale : q.rgb * (d + 1.0) * kLightScale;
    } else {
        rgb = q.rgb * (1.0 - shade);
    }
    float alpha = min(q.a, object.alpha);
    if (alpha <= 0.0) {
        discard;
    }
    outColour = vec4(ApplyFog(rgb), alpha);
}
