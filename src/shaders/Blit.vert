#version 450
#extension GL_EXT_scalar_block_layout : require
// A 2D screen element: two triangles over four corners given in clip coordinates.

layout(set = 1, binding = 0, scalar) uniform BlitUbo
{
    vec2 corners[4];
    vec2 texCoords[4];
} blit;

#include "BlitPushConstants.glsl"

layout(location = 0) out vec2 outTexCoord;

const int kCorners[6] = int[](0, 1, 2, 3, 2, 1);

void main()
{
    int corner = kCorners[gl_VertexIndex];
    gl_Position = vec4(blit.corners[corner], push.depth, 1.0);
    outTexCoord = blit.texCoords[corner];
}
