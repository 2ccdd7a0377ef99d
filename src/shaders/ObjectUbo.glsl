// The model program's set 1, binding 0: the blocks of every world object of
// the frame, one after another; the push constant picks the one drawn.
struct ObjectBlock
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
};

layout(set = 1, binding = 0, scalar) readonly buffer ObjectBlocks
{
    ObjectBlock blocks[];
} objectBlocks;

layout(push_constant) uniform ObjectSlot
{
    uint index;
} objectSlot;

#define object (objectBlocks.blocks[objectSlot.index])

const uint kReflectionMode1Flag = 1u << 19;
const uint kReflectionMode2Flag = 1u << 21;
const uint kLitLodFlag = 1u << 1;

const uint kNoReflection = 0u;
const uint kReflectionMode1 = 1u;
const uint kReflectionMode2 = 2u;
