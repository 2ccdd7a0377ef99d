// The world-quad program's set 1, binding 0: one polygon's corners and colour.
struct PolyVertex
{
    vec4 position; // world coordinates
    vec2 texCoord;
    vec2 padding;
};

layout(set = 1, binding = 0, scalar) uniform PolyUbo
{
    PolyVertex vertices[4];
    vec4 colour;
} poly;
