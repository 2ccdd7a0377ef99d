#version 450
#extension GL_EXT_scalar_block_layout : require
// The element's texture, its alpha capped by the element's fade.

layout(set = 1, binding = 1) uniform sampler2D blitTexture;

#include "BlitPushConstants.glsl"

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 texel = texture(blitTexture, texCoord);
    outColour = vec4(texel.rgb, min(texel.a, push.alphaCap));
}
