/*
 * Checks the device-selection helpers without a GPU, on hand-made inputs. Queue-family planning
 * runs over lists of family properties with a lambda standing in for the surface's present query,
 * and its chosen indices are then turned into queue requests. The other tests cover which required
 * extensions are missing, the lines that explain why a device evaluation is rejected, and the
 * one-line description of a device.
 */
#include "render/DeviceSelection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cvn {
namespace {

constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT;
constexpr VkQueueFlags C = VK_QUEUE_COMPUTE_BIT;
constexpr VkQueueFlags T = VK_QUEUE_TRANSFER_BIT;

// Builds family properties with only the flags and queue count set and every other field zero.
VkQueueFamilyProperties Family(VkQueueFlags flags, uint32_t count)
{
    VkQueueFamilyProperties f{};
    f.queueFlags = flags;
    f.queueCount = count;
    return f;
}

// One planning case: presents[i] answers the present query for family i, and the remaining fields
// are the expected indices, flags and (family, queue count) requests, in request order.
struct FamilyCase
{
    const char* name;
    std::vector<VkQueueFamilyProperties> families;
    std::vector<bool> presents;
    uint32_t graphics, present, transfer;
    bool complete, shares, graphicsPresents;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
};

TEST(DeviceSelection, QueueFamilyPlans)
{
    // Several cases show the preferences: a family with 4 queues gives transfer its own second
    // queue, so one request of 2 and no sharing; a transfer-only family is chosen over the
    // graphics one; a graphics family that can also present (index 2) beats an earlier
    // graphics-only one; a family with zero queues is skipped; without any graphics family the
    // plan is incomplete while the indices still read 0.
    const std::vector<FamilyCase> cases = {
        {"one family, one queue",
         {Family(G | C | T, 1)},
         {true},
         0,
         0,
         0,
         true,
         true,
         true,
         {{0, 1}}},
        {"one family, several queues",
         {Family(G | C | T, 4)},
         {true},
         0,
         0,
         0,
         true,
         false,
         true,
         {{0, 2}}},
        {"separate transfer family",
         {Family(G | C | T, 1), Family(T, 2)},
         {true, false},
         0,
         0,
         1,
         true,
         false,
         true,
         {{0, 1}, {1, 1}}},
        {"present only beside graphics",
         {Family(G, 1), Family(C | T, 1)},
         {false, true},
         0,
         1,
         1,
         true,
         false,
         false,
         {{0, 1}, {1, 1}}},
        {"present apart from both",
         {Family(G, 1), Family(T, 1), Family(C, 1)},
         {false, false, true},
         0,
         2,
         1,
         true,
         false,
         false,
         {{0, 1}, {1, 1}, {2, 1}}},
        {"a family that does both is preferred",
         {Family(G, 1), Family(C, 1), Family(G | T, 1)},
         {false, true, true},
         2,
         2,
         2,
         true,
         true,
         true,
         {{2, 1}}},
        {"no transfer-capable family", {Family(G, 1)}, {true}, 0, 0, 0, true, true, true, {{0, 1}}},
        {"empty family skipped",
         {Family(G | T, 0), Family(G | T, 1)},
         {true, true},
         1,
         1,
         1,
         true,
         true,
         true,
         {{1, 1}}},
        {"no graphics", {Family(C | T, 1)}, {true}, 0, 0, 0, false, true, false, {{0, 1}}},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFamilyIndices f =
            PlanQueueFamilies(c.families, [&](uint32_t i) { return bool(c.presents[i]); });
        EXPECT_EQ(f.graphicsFamily, c.graphics);
        EXPECT_EQ(f.presentFamily, c.present);
        EXPECT_EQ(f.transferFamily, c.transfer);
        EXPECT_EQ(f.IsComplete(), c.complete);
        EXPECT_EQ(f.transferSharesGraphicsQueue, c.shares);
        EXPECT_EQ(f.GraphicsCanPresent(), c.graphicsPresents);
        std::vector<std::pair<uint32_t, uint32_t>> requests;
        // Requests are flattened into (family, count) pairs so that a whole plan compares in one
        // expectation, order included.
        for (const QueueRequest& r : PlanQueueRequests(f)) {
            requests.emplace_back(r.family, r.count);
        }
        EXPECT_EQ(requests, c.requests);
    }
    // With no families at all nothing is found: the plan is incomplete and transfer is still
    // marked as sharing the graphics queue.
    QueueFamilyIndices none = PlanQueueFamilies({}, [](uint32_t) { return true; });
    EXPECT_FALSE(none.IsComplete());
    EXPECT_TRUE(none.transferSharesGraphicsQueue);
}

TEST(DeviceSelection, MissingExtensionsInByteOrder)
{
    // The missing names come back sorted by bytes, so "VK_EXT_..." sorts before "VK_KHR_...", and
    // an unknown name that was offered ("VK_X") is ignored.
    EXPECT_EQ(FindMissingExtensions(std::vector<std::string>{}),
              (std::vector<std::string>{"VK_EXT_extended_dynamic_state", "VK_KHR_swapchain"}));
    EXPECT_EQ(FindMissingExtensions(std::vector<std::string>{"VK_KHR_swapchain", "VK_X"}),
              (std::vector<std::string>{"VK_EXT_extended_dynamic_state"}));
    EXPECT_TRUE(FindMissingExtensions(
                    std::vector<std::string>{"VK_EXT_extended_dynamic_state", "VK_KHR_swapchain"})
                    .empty());
}

// An evaluation in which every check passes and no extension is missing; each test below clears
// just the parts it needs.
DeviceEvaluation Suitable()
{
    DeviceEvaluation e;
    e.queueFamiliesComplete = e.graphicsCanPresent = e.swapChainAdequate = true;
    e.samplerAnisotropy = e.scalarBlockLayout = e.bufferDeviceAddress = true;
    e.shaderSampledImageArrayNonUniformIndexing = e.descriptorBindingPartiallyBound = true;
    e.extendedDynamicState = true;
    return e;
}

TEST(DeviceSelection, RejectionLines)
{
    EXPECT_TRUE(Suitable().IsSuitable());

    DeviceEvaluation noDynamicState = Suitable();
    noDynamicState.extendedDynamicState = false;
    noDynamicState.missingExtensions = {"VK_EXT_extended_dynamic_state"};
    EXPECT_FALSE(noDynamicState.IsSuitable());
    // A missing extension and its unset feature are reported separately: first the header, then
    // the extension list with each name indented, then the feature line.
    EXPECT_EQ(
        DescribeRejection("GPU A", noDynamicState),
        (std::vector<std::string>{"Device \"GPU A\" does not meet the necessary requirements:",
                                  "-- Missing support for the following extensions:",
                                  "  -- VK_EXT_extended_dynamic_state",
                                  "-- Missing support for feature \"extendedDynamicState\"."}));

    DeviceEvaluation nothing;
    nothing.missingExtensions = FindMissingExtensions(std::vector<std::string>{});
    // A default evaluation fails every check, and the lines follow a fixed order: queues, surface
    // support, extensions, then the features one by one. No present line appears here although
    // graphicsCanPresent is false, while cannotPresent, whose families are complete, gets it as
    // its second line.
    EXPECT_EQ(DescribeRejection("B", nothing),
              (std::vector<std::string>{
                  "Device \"B\" does not meet the necessary requirements:",
                  "-- Missing support for a minimum of one graphics queue and one transfer queue.",
                  "-- Inadequate support for requested surface formats or present modes.",
                  "-- Missing support for the following extensions:",
                  "  -- VK_EXT_extended_dynamic_state", "  -- VK_KHR_swapchain",
                  "-- Missing support for feature \"samplerAnisotropy\".",
                  "-- Missing support for feature \"scalarBlockLayout\".",
                  "-- Missing support for feature \"bufferDeviceAddress\".",
                  "-- Missing support for feature \"shaderSampledImageArrayNonUniformIndexing\".",
                  "-- Missing support for feature \"descriptorBindingPartiallyBound\".",
                  "-- Missing support for feature \"extendedDynamicState\"."}));

    DeviceEvaluation cannotPresent = Suitable();
    cannotPresent.graphicsCanPresent = false;
    EXPECT_FALSE(cannotPresent.IsSuitable());
    EXPECT_EQ(DescribeRejection("C", cannotPresent)[1],
              "-- The graphics queue family cannot present to the window surface.");
}

TEST(DeviceSelection, DeviceLine)
{
    VkPhysicalDeviceProperties p{};
    std::strcpy(p.deviceName, "Fast GPU");
    p.deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    p.apiVersion = VK_MAKE_API_VERSION(0, 1, 3, 280);
    p.driverVersion = 0x1234ab;
    // The API version prints as major.minor.patch (1.3.280), and the driver version as 0x plus
    // eight upper-case hex digits, zero-padded from 0x1234ab to 0x001234AB.
    EXPECT_EQ(DescribeDevice(1, p), "  Device #1: Fast GPU (DiscreteGpu, Vulkan API Version: "
                                    "1.3.280, Vendor Driver Version: 0x001234AB)");
}

} // namespace
} // namespace cvn
