#pragma once
// Opens the Vulkan loader library and fills the global entry points of the
// default dispatcher. Instance and device entry points follow once those exist.

namespace cvn {

// Needs SDL's video subsystem. Logs SDL's reason and throws std::runtime_error
// "Failed to load vulkan library!" when the library cannot be opened. The
// library stays open until the process ends.
void LoadVulkanLibrary();

} // namespace cvn
