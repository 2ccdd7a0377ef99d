// The blit program's push constants, read by both stages.
layout(push_constant, scalar) uniform BlitPushConstants
{
    float depth;
    float alphaCap;
} push;
