#version 450
#extension GL_EXT_scalar_block_layout : require
// The polygon's texture tinted by its colour, then fogged.

#include "SceneUbo.glsl"
#include "PolyUbo.glsl"
#include "Fog.glsl"

layout(set = 1, binding = 1) uniform sampler2D polyTexture;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 colour = texture(polyTexture, texCoord) * poly.colour;
    outColour = vec4(ApplyFog(colour.rgb), colour.a);
}
