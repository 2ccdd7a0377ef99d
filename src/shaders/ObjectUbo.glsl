// The model program's set 1, binding 0: one world object's block.
layout(set = 1, binding = 0, scalar) uniform ObjectUbo
{
    mat4 model;
    mat4 normalMatrix;
    mat4 environment;
    uint flags;
    uint lodFlags;
    float alpha;
    int textureOverride;
    float envMapScale;
    int envMapIndex;
} object;

const uint kReflectionMode1Flag = 1u << 19;
const uint kReflectionMode2Flag = 1u << 21;
const uint kLitLodFlag = 1u << 1;

const uint kNoReflection = 0u;
const uint kReflectionMode1 = 1u;
const uint kReflectionMode2 = 2u;
