#version 450
#extension GL_EXT_scalar_block_layout : require
#extension GL_EXT_nonuniform_qualifier : require
// A world object's fragment: its texture, an environment map or both, lit or
// shaded, faded by the object's alpha (nothing is drawn at alpha 0), fogged.

#include "SceneUbo.glsl"
#include "ObjectUbo.glsl"
#include "Fog.glsl"

layout(set = 1, binding = 1) uniform sampler2D envMaps[8];
layout(set = 1, binding = 2) uniform sampler2D objectTextures[45];

layout(location = 1) in vec3 worldNormal;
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

vec4 BaseColour()
{
    if (reflectionMode == kReflectionMode1) {
        return texture(envMaps[nonuniformEXT(object.envMapIndex)], reflectionCoord);
    }
    vec4 base = texture(objectTextures[nonuniformEXT(textureIndex)], texCoord);
    if (reflectionMode == kReflectionMode2) {
        vec4 env = texture(envMaps[nonuniformEXT(object.envMapIndex)], reflectionCoord);
        return vec4(base.rgb + env.rgb * max(normalHeight, 0.0), base.a);
    }
    return base;
}

void main()
{
    vec4 q = BaseColour();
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
