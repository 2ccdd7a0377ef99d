/*
 * Checks the names and masks of input actions, and how AxisMapping turns a raw reading from -32768
 * to 32767 into a value. A mapping takes its input, the raw start and end, a linearity, a rest
 * zone and an end zone. A wheel is read with MapCentred (-1 to 1) and a pedal with Map (0 to 1).
 * The cases fix exact endpoints, dead-zone edges, the curve between them, and what a side outside
 * the range reads.
 */
#include "core/AxisMapping.h"
#include "core/ConfigErrors.h"
#include "core/InputAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cvn {
namespace {

// A tolerance of zero makes EXPECT_NEAR demand the exact value.
constexpr float kExact = 0.0f;

struct CurveCase
{
    int32_t raw;
    float expected;
    float tolerance;
};

// A NaN result is reported on its own, tagged with the raw value that produced it.
void ExpectCurve(const AxisMapping& mapping, bool centred, std::initializer_list<CurveCase> cases)
{
    for (const CurveCase& c : cases) {
        const float value = centred ? mapping.MapCentred(c.raw) : mapping.Map(c.raw);
        EXPECT_NEAR(value, c.expected, c.tolerance) << "raw " << c.raw;
        EXPECT_FALSE(std::isnan(value)) << "raw " << c.raw;
    }
}

TEST(InputAction, NamesMasksAndTheirErrors)
{
    EXPECT_EQ(GetActionMask(InputActionGearReverse), kControlGearReverse);
    EXPECT_EQ(GetActionMask(InputActionQuit), kControlQuit);
    EXPECT_EQ(GetActionMask(InputActionClutch), kControlClutch);
    EXPECT_EQ(GetActionMask(InputActionNone), 0u);
    // Numbers outside the enum, 17 and -2, give no mask rather than a neighbouring action's.
    EXPECT_EQ(GetActionMask(static_cast<InputAction>(17)), 0u);
    EXPECT_EQ(GetActionMask(static_cast<InputAction>(-2)), 0u);

    for (int32_t action = InputActionNone; action <= InputActionClutch; ++action) {
        const auto a = static_cast<InputAction>(action);
        EXPECT_EQ(ParseInputAction(GetActionName(a)), a) << action;
    }
    EXPECT_EQ(GetActionName(InputActionGearUp), "gear_up");
    EXPECT_EQ(ParseInputAction("none"), InputActionNone);
    // Parsing is exact: changed case, a space, an empty name or an unknown name throws
    // config_parse_error.
    for (const char* bad : {"Gear_up", "gear up", "", "gear5", "GEAR1"}) {
        EXPECT_THROW(static_cast<void>(ParseInputAction(bad)), config_parse_error) << bad;
    }
    EXPECT_THROW(static_cast<void>(GetActionName(static_cast<InputAction>(17))),
                 config_parse_error);

    EXPECT_EQ(ParseAxisInput("wheel"), AxisInputWheel);
    EXPECT_EQ(GetAxisInputName(AxisInputClutch), "clutch");
    EXPECT_THROW(static_cast<void>(ParseAxisInput("Wheel")), config_parse_error);
    EXPECT_THROW(static_cast<void>(GetAxisInputName(static_cast<AxisInput>(4))),
                 config_parse_error);
}

TEST(AxisMapping, RangeKindsAndLinearityClamp)
{
    EXPECT_EQ(GetAxisRangeKind(-32768, 32767), AxisRangeKind::Rising);
    EXPECT_EQ(GetAxisRangeKind(32767, -32768), AxisRangeKind::Falling);
    // Equal ends count as Falling, while a range ending at 0 from below, or lying wholly below 0,
    // has no kind.
    EXPECT_EQ(GetAxisRangeKind(0, 0), AxisRangeKind::Falling);
    EXPECT_EQ(GetAxisRangeKind(0, 32767), AxisRangeKind::PositiveHalf);
    EXPECT_EQ(GetAxisRangeKind(-1, 0), AxisRangeKind::None);
    EXPECT_EQ(GetAxisRangeKind(-32768, -5), AxisRangeKind::None);

    // Pairs of given and kept linearity: values are held between 0.2 and 5, infinity becomes 5 and
    // NaN becomes 1.
    const std::pair<float, float> linearities[] = {
        {7.5f, 5.0f},  {0.1f, 0.2f},
        {1.3f, 1.3f},  {std::numeric_limits<float>::infinity(), 5.0f},
        {-1.0f, 0.2f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (auto [given, kept] : linearities) {
        EXPECT_EQ(AxisMapping(AxisInputWheel, -32768, 32767, given, 0, 0).linearity, kept) << given;
    }
}

TEST(AxisMapping, SteeringCurves)
{
    const AxisMapping wheel(AxisInputWheel, -32768, 32767, 1.0f, 0, 0);
    // The positive side divides by 32767 and the negative side by 32768, so 16384 gives 16384 /
    // 32767 = 0.500015 while -16384 gives exactly -0.5.
    ExpectCurve(wheel, true,
                {{-32768, -1.0f, kExact},
                 {0, 0.0f, kExact},
                 {32767, 1.0f, kExact},
                 {16384, 0.500015f, 1e-6f},
                 {-16384, -0.5f, kExact}});

    // The default game-controller stick.
    const AxisMapping stick(AxisInputWheel, -32768, 32767, 1.3f, 800, 1000);
    // The expected value between the zones is the distance past the rest zone as a share of the
    // live span, raised to the linearity.
    const auto between = [](float x, float r, float e) {
        return std::pow((x - r) / (e - r), 1.3f);
    };
    const float rPos = 800.0f / 32767.0f;
    const float ePos = 1.0f - 1000.0f / 32767.0f;
    // 800 and 31767 (32767 - 1000) are the zone edges and read exactly 0 and 1; on the negative
    // side, -31768 lies 1000 from -32768.
    ExpectCurve(stick, true,
                {{800, 0.0f, kExact},
                 {-800, 0.0f, kExact},
                 {0, 0.0f, kExact},
                 {801, between(801.0f / 32767.0f, rPos, ePos), 1e-6f},
                 {16000, between(16000.0f / 32767.0f, rPos, ePos), 1e-5f},
                 {31767, 1.0f, kExact},
                 {32767, 1.0f, kExact},
                 {-31768, -1.0f, kExact},
                 {-32768, -1.0f, kExact}});
    // One unit inside the live span is not snapped to a zone's value.
    EXPECT_GT(stick.MapCentred(801), 0.0f);
    EXPECT_LT(stick.MapCentred(31766), 1.0f);
    EXPECT_GT(stick.MapCentred(-31767), -1.0f);

    // Start and end swapped: the sign still follows the raw value.
    const AxisMapping swapped(AxisInputWheel, 32767, -32768, 1.0f, 0, 0);
    EXPECT_GT(swapped.MapCentred(16384), 0.0f);
    EXPECT_LT(swapped.MapCentred(-16384), 0.0f);
}

TEST(AxisMapping, PedalCurves)
{
    // A falling accelerator reads 0 at its start 32767, exactly 0.5 at 0 and 1 at -32768; the
    // positive-half brake reads -16384 as 0.500015, the same as 16384 / 32767.
    ExpectCurve(AxisMapping(AxisInputAccelerator, 32767, -32768, 1.0f, 0, 0), false,
                {{32767, 0.0f, kExact}, {0, 0.5f, kExact}, {-32768, 1.0f, kExact}});
    ExpectCurve(AxisMapping(AxisInputBrake, 0, 32767, 1.0f, 0, 0), false,
                {{0, 0.0f, kExact}, {32767, 1.0f, kExact}, {-16384, 0.500015f, 1e-6f}});
    ExpectCurve(AxisMapping(AxisInputClutch, -32768, 32767, 1.0f, 0, 0), false,
                {{-32768, 0.0f, kExact}, {0, 0.5f, kExact}, {32767, 1.0f, kExact}});

    // Linearity 2 on a pedal: square root of the travel.
    ExpectCurve(AxisMapping(AxisInputAccelerator, 0, 32767, 2.0f, 0, 0), false,
                {{8192, std::sqrt(8192.0f / 32767.0f), 1e-6f}});

    // Dead zones count against the whole travel of a falling pedal: the rest
    // zone of 3277 raw units covers a tenth of the travel, the end zone too.
    const AxisMapping zoned(AxisInputBrake, 32767, -32768, 1.0f, 3277, 3277);
    // 26214 lies 6553 units from the rest end 32767, and -26215 lies 6553 from -32768: the edges
    // of the two tenths of the 65535-unit travel.
    ExpectCurve(zoned, false,
                {{32767, 0.0f, kExact},
                 {26214, 0.0f, kExact},
                 {0, 0.5f, 1e-4f},
                 {-26215, 1.0f, kExact},
                 {-32768, 1.0f, kExact}});
    // A sweep every 97 units over the whole range must stay within 0 to 1; ASSERT stops at the
    // first value outside.
    for (int32_t raw = -32768; raw <= 32767; raw += 97) {
        const float value = zoned.Map(raw);
        ASSERT_GE(value, 0.0f) << raw;
        ASSERT_LE(value, 1.0f) << raw;
    }
}

TEST(AxisMapping, SidesWithoutAnExtremeReadReleased)
{
    // A falling range starting at 0 has no extreme for raw values above 0.
    const AxisMapping falling(AxisInputBrake, 0, -32768, 1.0f, 0, 0);
    // Raw values on the side the range never reaches read released.
    ExpectCurve(falling, false, {{100, 0.0f, kExact}, {32767, 0.0f, kExact}});
    EXPECT_EQ(falling.Map(-32768), 1.0f);
    // A wheel whose left end is 0 reads centred on the left.
    const AxisMapping wheel(AxisInputWheel, 0, 32767, 1.0f, 0, 0);
    ExpectCurve(wheel, true, {{-100, 0.0f, kExact}, {32767, 1.0f, kExact}});
    // No range kind: a pedal that can never be evaluated stays released.
    const AxisMapping none(AxisInputAccelerator, -32768, 0, 1.0f, 0, 0);
    // With no range kind, even 500 and both ends read 0.
    ExpectCurve(none, false, {{-32768, 0.0f, kExact}, {0, 0.0f, kExact}, {500, 0.0f, kExact}});
}

} // namespace
} // namespace cvn
