#version 450
#extension GL_EXT_scalar_block_layout : require
// A world object's vertex: placed by the model matrix, lit against the scene
// light, and given environment-map coordinates when the object reflects.

#include "SceneUbo.glsl"
#include "ObjectUbo.glsl"

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in int textureIndex;
layout(location = 4) in float shade;

layout(location = 0) out vec4 outWorldPosition;
layout(location = 1) out vec3 outWorldNormal;
layout(location = 2) out vec2 outTexCoord;
layout(location = 3) flat out int outTextureIndex;
layout(location = 4) out float outShade;
layout(location = 5) flat out uint outLit;
layout(location = 6) out float outNormalDotLight;
layout(location = 7) out vec2 outReflectionCoord;
layout(location = 8) out float outNormalHeight;
layout(location = 9) flat out uint outReflectionMode;

const float kEnvPositionScale = 16.0;
const float kEnvNormalScale = 64.0;
const float kEnvCoordDivisor = 256.0;

void main()
{
    vec4 world = object.model * vec4(position, 1.0);
    gl_Position = scene.perspective * (scene.view * world);
    outWorldPosition = world;
    vec3 n = normalize(mat3(object.normalMatrix) * normal);
    outWorldNormal = n;
    outTexCoord = texCoord;
    outShade = shade;
    outTextureIndex = object.textureOverride >= 0 ? object.textureOverride : textureIndex;

    bool mode1 = (object.flags & kReflectionMode1Flag) != 0u;
    bool mode2 = (object.flags & kReflectionMode2Flag) != 0u;
    bool lit = (object.lodFlags & kLitLodFlag) != 0u;

    outLit = lit ? 1u : 0u;
    outNormalDotLight = lit ? dot(n, scene.light) : 0.0;
    // Reflection coordinates whenever the object reflects, lit or not, so that
    // the fragment stage never reads values nobody wrote.
    if (mode1 || mode2) {
        vec3 r = vec3(0.0, 0.0, 1.0) - 2.0 * n.z * n;
        vec3 a = kEnvPositionScale * (mat3(object.environment) * position);
        vec3 b = kEnvNormalScale * (r * mat3(scene.perspective * scene.view));
        vec3 t = object.envMapScale * object.environment[3].xyz;
        vec3 sum = t + a + b;
        outReflectionCoord = vec2(sum.x, sum.z) / kEnvCoordDivisor;
        outNormalHeight = normal.y;
    } else {
        outReflectionCoord = vec2(0.0);
        outNormalHeight = 0.0;
    }
    outReflectionMode = mode1 ? kReflectionMode1 : (mode2 ? kReflectionMode2 : kNoReflection);
}
