// Set 0, binding 0 of every program: the scene block, written once per frame
// (render/ShaderBlocks.h holds its host side).
layout(set = 0, binding = 0, scalar) uniform SceneUbo
{
    mat4 perspective;
    mat4 view;
    mat4 camera;
    vec3 light;
    vec3 cameraForward;
    uint fogEnabled;
    vec3 fogColour;
    float fogTable[64];
} scene;
