#version 450
#extension GL_EXT_scalar_block_layout : require
// A free-standing polygon in world coordinates. Each triangle of the quad is
// drawn in both windings, so it shows from either side under front culling.

#include "SceneUbo.glsl"
#include "PolyUbo.glsl"

layout(location = 0) out vec2 outTexCoord;

const int kCorners[12] = int[](0, 1, 2, 2, 1, 0, 0, 2, 3, 3, 2, 0);

void main()
{
    PolyVertex corner = poly.vertices[kCorners[gl_VertexIndex]];
    gl_Position = scene.perspective * scene.view * corner.position;
    outTexCoord = corner.texCoord;
}
