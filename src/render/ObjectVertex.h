/*
 * Defines the 40-byte model vertex and its vertex input: one per-vertex binding at 0 and five
 * attributes at locations 0 to 4, read from one interleaved buffer.
 */
#pragma once
// The vertex of every model and its vertex input for the model pipeline.

#include <vulkan/vulkan.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvn {

struct ObjectVertex
{
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::array<float, 2> texCoord;
    int32_t textureSlot; // position of the vertex's texture in the model's texture list
    float shade;         // 0.0 to 1.0

    static vk::VertexInputBindingDescription BindingDescription();
    static std::array<vk::VertexInputAttributeDescription, 5> AttributeDescriptions();
};
// These pin the offsets that AttributeDescriptions passes to Vulkan, so a change in field order or
// size fails at compile time instead of feeding the shader misplaced data.
static_assert(sizeof(ObjectVertex) == 40);
static_assert(offsetof(ObjectVertex, normal) == 12);
static_assert(offsetof(ObjectVertex, texCoord) == 24);
static_assert(offsetof(ObjectVertex, textureSlot) == 32);
static_assert(offsetof(ObjectVertex, shade) == 36);

inline vk::VertexInputBindingDescription ObjectVertex::BindingDescription()
{
    return {0, sizeof(ObjectVertex), vk::VertexInputRate::eVertex};
}

inline std::array<vk::VertexInputAttributeDescription, 5> ObjectVertex::AttributeDescriptions()
{
    using F = vk::Format;
    // textureSlot uses a signed integer format so the shader receives an int rather than a
    // converted float.
    return {{{0, 0, F::eR32G32B32Sfloat, offsetof(ObjectVertex, position)},
             {1, 0, F::eR32G32B32Sfloat, offsetof(ObjectVertex, normal)},
             {2, 0, F::eR32G32Sfloat, offsetof(ObjectVertex, texCoord)},
             {3, 0, F::eR32Sint, offsetof(ObjectVertex, textureSlot)},
             {4, 0, F::eR32Sfloat, offsetof(ObjectVertex, shade)}}};
}

} // namespace cvn
