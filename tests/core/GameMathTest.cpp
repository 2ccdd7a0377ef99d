// The game's numeric kit: matrix rotations and their thresholds, quaternions,
// the fixed-point frame and its drift, angles, square roots and the random
// generators, against hand-computed values.

#include "core/FixedAngles.h"
#include "core/FixedFrame.h"
#include "core/GameMatrix.h"
#include "core/GameQuaternion.h"
#include "core/GameRandom.h"
#include "core/Saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace cvn {
namespace {

// A tolerance of 0 demands exact equality, which the tests use to show that a matrix was left
// untouched.
void ExpectMatrixNear(const float* actual, const float* expected, float tolerance)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

// Largest |M^T M - I| element.
float OrthonormalError(const float m[9])
{
    float worst = 0.0f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // With row-major storage, k*3+i walks column i, so sum is the dot product of
                // columns i and j.
                sum += m[k * 3 + i] * m[k * 3 + j];
            }
            worst = std::max(worst, std::fabs(sum - (i == j ? 1.0f : 0.0f)));
        }
    }
    return worst;
}

// Angles are 16-bit with 0x10000 as a full turn, so 0x4000 is a quarter turn. The cases cover both
// axes, all four diagonals, the origin (which gives 0) and -32768, whose negation does not fit in
// int16.
TEST(GameMath, Atan2Fixed16ReducesToTheFirstOctant)
{
    struct Case
    {
        std::int16_t x;
        std::int16_t y;
        std::uint16_t angle;
    };
    const Case cases[] = {{1, 0, 0},       {0, 1, 0x4000},      {1, 1, 0x2000},   {-1, 0, 0x8000},
                          {0, -1, 0xC000}, {0, 0, 0},           {-1, -1, 0xA000}, {1, -1, 0xE000},
                          {-1, 1, 0x6000}, {-32768, 0, 0x8000}, {100, 1, 103}};
    for (const Case& c : cases) {
        EXPECT_EQ(Atan2Fixed16(c.x, c.y), c.angle) << c.x << ", " << c.y;
    }
}

// The 257 entries rise from 0 to 8192, an eighth of a turn. AtanLookup spaces them 128 input units
// apart, so 32768 reaches the last entry and anything larger stays there.
TEST(GameMath, AtanTableAndInterpolation)
{
    const auto& table = AtanTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 41);
    EXPECT_EQ(table[2], 81);
    EXPECT_EQ(table[3], 122);
    EXPECT_EQ(table[255], 8172);
    EXPECT_EQ(table[256], 8192);
    EXPECT_EQ(AtanLookup(32768), 8192);
    EXPECT_EQ(AtanLookup(40000), 8192);
    // Half-way between entries 0 and 1 (41): 41 x 64 / 128 = 20.5, truncated.
    EXPECT_EQ(AtanLookup(64), 20);
    // 127 is 127/128 of the way to entry 1: 41 x 127 / 128 = 40.7, truncated to 40.
    EXPECT_EQ(AtanLookup(127), 40);
}

TEST(GameMath, IntegerAndReciprocalSquareRoots)
{
    // Float cannot hold 4294967295 and rounds it to 2^32, whose root is 65536 rather than the
    // integer floor 65535.
    EXPECT_EQ(IntSqrt(0xFFFFFFFFu), 65536); // goes through float
    EXPECT_EQ(IntSqrt(99), 9);
    EXPECT_EQ(IntSqrt(100), 10);
    EXPECT_FLOAT_EQ(RecipSqrt(4.0f), 0.5f);
    // Zero and 0.00005, whose true results would be infinite or about 141, both return 100.
    EXPECT_FLOAT_EQ(RecipSqrt(0.0f), 100.0f);
    EXPECT_FLOAT_EQ(RecipSqrt(0.00005f), 100.0f);
}

TEST(GameMath, FixedSineAndCosine)
{
    EXPECT_EQ(FixedSin(0), 0);
    // 16384 stands for 1.0, so an eighth of a turn gives 16384 x 0.7071 = 11585.
    EXPECT_EQ(FixedSin(0x4000), 16384);
    EXPECT_EQ(FixedCos(0x4000), 0);
    EXPECT_EQ(FixedSin(0xC000), -16384); // read as the int16 -0x4000
    EXPECT_EQ(FixedSin(0x2000), 11585);
}

// Each large-angle rotation leaves the matrix exactly unchanged for 0.0005 and -0.00099 but
// changes it for 0.0011, so the skip applies in both directions.
TEST(GameMath, LargeAngleRotationsSkipAnglesWithinAThousandth)
{
    using Rotate = void (*)(float, float*);
    for (Rotate rotate : {Rotate{RotateMatrixX}, Rotate{RotateMatrixY}, Rotate{RotateMatrixZ},
                          Rotate{RotateMatrixColumnsY}}) {
        float m[9];
        std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), m);
        rotate(0.0005f, m);
        ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
        rotate(-0.00099f, m);
        ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
        rotate(0.0011f, m);
        float change = 0.0f;
        for (int i = 0; i < 9; ++i) {
            change += std::fabs(m[i] - kIdentityMatrix[i]);
        }
        EXPECT_GT(change, 0.0f);
    }
}

TEST(GameMath, RowRotationsFollowTheirFormulas)
{
    // Rows 0 = (1, 2, 3), 1 = (4, 5, 6), 2 = (7, 8, 9), turned by 90 degrees.
    const float base[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float halfPi = static_cast<float>(std::acos(0.0));
    float y[9];
    std::copy(std::begin(base), std::end(base), y);
    RotateMatrixY(halfPi, y); // row2' = row0, row0' = -row2
    const float expected_y[9] = {-7, -8, -9, 4, 5, 6, 1, 2, 3};
    ExpectMatrixNear(y, expected_y, 1e-5f);

    float x[9];
    std::copy(std::begin(base), std::end(base), x);
    RotateMatrixX(halfPi, x); // row2' = row1, row1' = -row2
    const float expected_x[9] = {1, 2, 3, -7, -8, -9, 4, 5, 6};
    ExpectMatrixNear(x, expected_x, 1e-5f);

    float z[9];
    std::copy(std::begin(base), std::end(base), z);
    RotateMatrixZ(halfPi, z); // row1' = row0, row0' = -row1
    const float expected_z[9] = {-4, -5, -6, 1, 2, 3, 7, 8, 9};
    ExpectMatrixNear(z, expected_z, 1e-5f);

    // The 3x4 forms leave every fourth element alone.
    float rows[12] = {1, 2, 3, 100, 4, 5, 6, 200, 7, 8, 9, 300};
    // Rows 1 and 2 turn as in RotateMatrixX's 3x3 case, and elements 3, 7 and 11 stay untouched.
    RotateMatrixRows2(halfPi, rows);
    const float expected_rows[12] = {1, 2, 3, 100, -7, -8, -9, 200, 4, 5, 6, 300};
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(rows[i], expected_rows[i], 1e-5f) << i;
    }
}

TEST(GameMath, SmallRotationSkipsOnlyExactZeros)
{
    float m[9];
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), m);
    RotateMatrixSmall({0.0f, 0.0f, 0.0f}, m);
    ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
    // Unlike the large rotations, this applies any non-zero component, so a 0.0002 yaw already
    // moves the matrix.
    RotateMatrixSmall({0.0f, 0.0f, 0.0002f}, m);
    // A yaw turns body x towards body y: column 0 gains a y component.
    EXPECT_NEAR(m[3], 0.0002f, 1e-7f);
    EXPECT_NEAR(m[1], -0.0002f, 1e-7f);
}

TEST(GameMath, SmallRotationsTurnTheBodyAboutItsOwnAxes)
{
    const float quarter = static_cast<float>(std::acos(0.0));
    float pitch[9];
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), pitch);
    RotateMatrixSmall({0.0f, quarter, 0.0f}, pitch);
    // Nose up about body y (z down): body x turns to world -z.
    EXPECT_NEAR(pitch[6], -1.0f, 1e-6f);
    float roll[9];
    std::copy(std::begin(kIdentityMatrix), std::end(kIdentityMatrix), roll);
    RotateMatrixSmall({quarter, 0.0f, 0.0f}, roll);
    // Right side down: body y turns to world +z.
    EXPECT_NEAR(roll[7], 1.0f, 1e-6f);
}

TEST(GameMath, TransformsAndInterpolation)
{
    const float m12[12] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
    Vec3 out{};
    // Only the first three elements of each row of four are used: (1, 0, -1) gives 1-3, 4-6 and
    // 7-9, all -2, so the 99s are not added.
    TransformVector({1, 0, -1}, out, m12);
    EXPECT_FLOAT_EQ(out.x, -2);
    EXPECT_FLOAT_EQ(out.y, -2);
    EXPECT_FLOAT_EQ(out.z, -2);
    const float m9[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Row 2 is (7, 8, 9), so its dot product with ones is 24; the transposed product reads down a
    // column, so out.y is m9[1] = 2.
    EXPECT_FLOAT_EQ(DotRow2({1, 1, 1}, m9), 24);
    TransposeTransform(out, {1, 0, 0}, m9);
    EXPECT_FLOAT_EQ(out.y, 2);

    const Vec3 a{1, 2, 3};
    const Vec3 b{3, 6, 9};
    // An empty span, 750..750, returns the first point; over 0..10 at 5, the result is the
    // midpoint (2 + 6) / 2 = 4.
    LerpPoint(a, b, 750, 750, 800, out);
    EXPECT_FLOAT_EQ(out.z, 3);
    LerpPoint(a, b, 0, 10, 5, out);
    EXPECT_FLOAT_EQ(out.y, 4);
    Quaternion q{};
    LerpQuat({1, 0, 0, 0}, {0, 1, 0, 0}, 2, 2, 3, q);
    EXPECT_FLOAT_EQ(q.w, 1);
}

TEST(GameMath, EulerAnglesZeroTheirTinyInputs)
{
    Vec3 angles{5e-8f, 0.0f, -5e-8f};
    float m[9];
    // The angles are taken by reference: components as small as 5e-8 are zeroed in the caller's
    // vector, and the matrix stays exactly the identity.
    EulerToMatrix(m, angles);
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_EQ(angles.z, 0.0f);
    ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
    Vec3 yaw{0.0f, 0.0f, 0.5f};
    EulerToMatrix(m, yaw);
    EXPECT_NEAR(m[0], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(m[3], std::sin(0.5f), 1e-6f);
    EXPECT_LT(OrthonormalError(m), 1e-6f);
}

TEST(GameMath, BasisFromDirectionIsOrthonormal)
{
    float m[9];
    BasisFromDirection({3.0f, 1.0f, 4.0f}, m);
    EXPECT_LT(OrthonormalError(m), 1e-5f);
    // Row 2's x and z keep the direction's 3:4 ratio; a zero direction must still produce no NaN.
    EXPECT_NEAR(m[6] * 4.0f - m[8] * 3.0f, 0.0f, 1e-5f);
    BasisFromDirection({0.0f, 5.0f, 0.0f}, m); // straight up: w = (1, 0, 0)
    EXPECT_LT(OrthonormalError(m), 1e-5f);
    BasisFromDirection({0.0f, 0.0f, 0.0f}, m);
    for (const float value : m) {
        EXPECT_FALSE(std::isnan(value));
    }
}

TEST(GameMath, Quaternions)
{
    float m[9];
    // A w of 2 still gives the identity, so the length is divided out; the all-zero quaternion
    // yields a zero matrix rather than NaN.
    QuatToMatrix({2, 0, 0, 0}, m);
    ExpectMatrixNear(m, kIdentityMatrix, 0.0f);
    QuatToMatrix({0, 0, 0, 0}, m);
    const float zeros[9] = {};
    ExpectMatrixNear(m, zeros, 0.0f);

    Quaternion q{};
    MatrixToQuat(kIdentityMatrix, q);
    // The identity gives w = 4, not 1: the result stays unnormalised, which QuatToMatrix tolerates
    // as shown above.
    EXPECT_FLOAT_EQ(q.w, 4);
    EXPECT_FLOAT_EQ(q.x, 0);
    // A turn survives the round trip through the unnormalised quaternion.
    Vec3 angles{0.3f, -0.2f, 1.1f};
    float turned[9];
    EulerToMatrix(turned, angles);
    MatrixToQuat(turned, q);
    QuatToMatrix(q, m);
    ExpectMatrixNear(m, turned, 1e-5f);

    Quaternion b{-1, 0, 0, 0};
    // A quaternion on the far side of the reference is negated to w = 1, while one already on its
    // side is left as it was.
    QuatAlign({1, 0, 0, 0}, b);
    EXPECT_FLOAT_EQ(b.w, 1);
    Quaternion c{0.9f, 0.1f, 0, 0};
    QuatAlign({1, 0, 0, 0}, c);
    EXPECT_FLOAT_EQ(c.w, 0.9f);
}

TEST(FixedFrame, FromAnglesCountsTheRotation)
{
    FixedFrame frame{};
    FrameFromAngles(0, 0, 0, frame);
    // The identity holds 16384 on the diagonal at indices 0, 4 and 8, and the refresh count starts
    // at 249.
    EXPECT_EQ(frame.refresh_count, 249);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(frame.fixed[i], i % 4 == 0 ? 16384 : 0);
    }
    ExpectMatrixNear(frame.m, kIdentityMatrix, 0.0f);
    FrameFromAngles(0, 0, 0x4000, frame); // a quarter turn of yaw
    EXPECT_EQ(frame.fixed[3], 16384);
}

TEST(FixedFrame, TheFloatMatrixIsRebuiltEvery250Updates)
{
    FixedFrame frame{};
    FrameFromAngles(0, 0, 0, frame);
    for (int i = 0; i < 249; ++i) {
        RotateFrame({0.0f, 0.0f, 0.001f}, frame);
    }
    // Each RotateFrame lowers the count by one, so 249 calls reach 0. The next call rebuilds the
    // float matrix as the fixed one divided by 16384 and sets the count back to 250.
    EXPECT_EQ(frame.refresh_count, 0);
    // The float part is still the integrated one, not a copy of the fixed one.
    EXPECT_NE(frame.m[0] * 16384.0f, static_cast<float>(frame.fixed[0]));
    RotateFrame({0.0f, 0.0f, 0.001f}, frame);
    EXPECT_EQ(frame.refresh_count, 250);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(frame.m[i], static_cast<float>(frame.fixed[i]) / 16384.0f);
    }
}

TEST(FixedFrame, RandomTurnsStayOrthonormal)
{
    // A fixed seed makes the 100000 turns repeatable, and the worst error over every step is
    // tracked, not only the final one.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-0.05f, 0.05f);
    FixedFrame frame{};
    FrameFromAngles(0, 0, 0, frame);
    float worst = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        RotateFrame({angle(random), angle(random), angle(random)}, frame);
        worst = std::max(worst, OrthonormalError(frame.m));
    }
    EXPECT_LT(worst, 1e-3f);
}

TEST(FixedFrame, FixedPointHelpers)
{
    const std::int16_t x[3] = {16384, 0, 0};
    const std::int16_t y[3] = {0, 16384, 0};
    std::int16_t z[3];
    CrossFixed(x, y, z);
    EXPECT_EQ(z[2], 16384);
    std::int16_t v[3] = {300, 400, 0};
    NormaliseFixed(v);
    EXPECT_EQ(v[0], 9830); // 0.6 x 16384 = 9830.4
    // 0.8 x 16384 = 13107.2 truncates to 13107, and a zero vector stays zero.
    EXPECT_EQ(v[1], 13107);
    std::int16_t zero[3] = {0, 0, 0};
    NormaliseFixed(zero);
    EXPECT_EQ(zero[0], 0);
    std::int32_t a = 3;
    std::int32_t b = 4;
    NormaliseFixed2(a, b);
    // The int32 form may be off by one in each component.
    EXPECT_NEAR(a, 9830, 1);
    EXPECT_NEAR(b, 13107, 1);

    FixedFrame frame{};
    SetFrameIdentity(frame);
    // Divided by 1.074e9, not 2^30: the identity shrinks 1000 to 999.
    const std::int32_t in[3] = {1000, -2000, 0};
    std::int32_t out[3];
    RotateByFixedFrame(in, out, frame);
    EXPECT_EQ(out[0], 999);
    EXPECT_EQ(out[1], -1999);
    EXPECT_EQ(out[2], 0);

    // A quarter turn about y of the identity rows (cx = 16384, sz = 0).
    RotateFixedAboutY(16384, 0, frame);
    EXPECT_EQ(frame.fixed[0], 0);
    EXPECT_EQ(frame.fixed[2], 16384);
    EXPECT_EQ(frame.fixed[6], -16384);
}

TEST(GameRandom, TheGameGeneratorUsesTheClassicConstants)
{
    ResetGameRandom();
    // After a reset the sequence matches seeding with 1, since SeedGameRand(1) then reproduces 41
    // and 18467.
    EXPECT_EQ(GameRand(), 41);
    EXPECT_EQ(GameRand(), 18467);
    EXPECT_EQ(GameRand(), 6334);
    SeedGameRand(1);
    // RandomFloat scales a draw by the limit over 32767, so a limit of 32767 returns the draw
    // itself.
    EXPECT_FLOAT_EQ(RandomFloat(32767.0f), 41.0f);
    EXPECT_FLOAT_EQ(RandomFloat(1.0f), 18467.0f / 32767.0f);
    SeedGameRand(12345);
    const std::int32_t first = GameRand();
    SeedGameRand(12345);
    EXPECT_EQ(GameRand(), first);
}

TEST(GameRandom, MinimalStandardRandomInt)
{
    ResetGameRandom();
    // The results fit the state reduced modulo the bound: the first state after a reset is 48270,
    // which 100000 returns whole and 10 reduces to 0. Bounds of 0 or below give 0.
    EXPECT_EQ(RandomInt(10), 0); // state 48270
    EXPECT_EQ(RandomInt(10), 3); // state 182605793
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    ResetGameRandom();
    EXPECT_EQ(RandomInt(100000), 48270);
}

TEST(GameRandom, RandomBelowStaysInRange)
{
    for (int i = 0; i < 1000; ++i) {
        // Draws stay below the bound, and a bound of 1 always gives 0; a bound of 0 does not limit
        // the draws, and eight of them must set a bit above 0xFFFF.
        EXPECT_LT(RandomBelow(7), 7u);
    }
    EXPECT_EQ(RandomBelow(1), 0u);
    std::uint32_t any = 0;
    for (int i = 0; i < 8; ++i) {
        any |= RandomBelow(0);
    }
    EXPECT_GT(any, 0xFFFFu); // raw 32-bit draws
}

TEST(Saturate, ClampsBeforeConverting)
{
    // Out-of-range values saturate at the type's limits and fractions truncate toward zero, so
    // -12.9 gives -12; NaN gives 0 and infinity gives the int32 maximum.
    EXPECT_EQ(SaturateToInt16(1e9), 32767);
    EXPECT_EQ(SaturateToInt16(-1e9), -32768);
    EXPECT_EQ(SaturateToInt16(-12.9), -12);
    EXPECT_EQ(SaturateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(SaturateToInt32(std::numeric_limits<double>::infinity()), 2147483647);
}

} // namespace
} // namespace cvn
