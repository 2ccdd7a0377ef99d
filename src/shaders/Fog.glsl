// Fog over the fragment's clip-space depth d: entry 0 stands for d = 2, each
// doubling of d moves 4 entries on, and entry 64 (d = 131072 and beyond) is
// full fog. Needs SceneUbo.glsl.
const float kFogFirstDepth = 2.0;
const float kFogEntriesPerDoubling = 4.0;
const uint kFogEntries = 64u;

float FogEntry(uint index)
{
    return index >= kFogEntries ? 1.0 : scene.fogTable[index];
}

vec3 ApplyFog(vec3 rgb)
{
    if (scene.fogEnabled == 0u) {
        return rgb;
    }
    float depth = gl_FragCoord.z / gl_FragCoord.w;
    // Depths up to 2 use entry 0; raising them first also keeps log2 away
    // from 0 and negative depths, which have no finite logarithm.
    float f = kFogEntriesPerDoubling * log2(max(depth, kFogFirstDepth) / kFogFirstDepth);
    f = min(f, float(kFogEntries));
    float lower = floor(f);
    float factor = mix(FogEntry(uint(lower)), FogEntry(uint(ceil(f))), f - lower);
    return mix(rgb, scene.fogColour, factor);
}
