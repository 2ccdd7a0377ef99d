// The one definition of Vulkan-Hpp's default dynamic dispatcher, filled in three
// stages: global entry points at start-up, then instance and device ones.
#include <vulkan/vulkan.hpp>

VULKAN_HPP_DEFAULT_DISPATCH_LOADER_DYNAMIC_STORAGE
