#include "imaging/Effects.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "TestBitmaps.h"
#include "WideLevels.h"
#include "imaging/Geometry.h"
#include "imaging/Simd.h"
#include "base/Error.h"

namespace velmora {
namespace {

using test::WideLevel;

constexpr Color kInk = 0x0000FF, kEffect = 0x00FF00;

// A w × h layer, clear everywhere except opaque ink pixels.
Bitmap Clear(int w, int h) {
    Bitmap b(w, h, kWhite);
    b.SetAlpha(0);
    return b;
}

std::set<std::pair<int, int>> Covered(const Bitmap& b) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Alpha(x, y) != 0) s.insert({x, y});
    return s;
}

TEST(Effects, KeyColorClearsExactMatchesOnly) {
    Bitmap b(3, 1, kWhite);
    b.SetPixel(1, 0, 0xFEFFFF);  // one step off in red
    b.SetPixel(2, 0, 0xFFFFFE);
    KeyColor(b, kWhite);
    ASSERT_TRUE(b.HasAlpha());
    EXPECT_EQ(b.Alpha(0, 0), 0);
    EXPECT_EQ(b.Alpha(1, 0), 255);
    EXPECT_EQ(b.Alpha(2, 0), 255);
    b.SetPixelAlpha(1, 0, 40);
    KeyColor(b, 0x000000);
    EXPECT_EQ(b.Alpha(1, 0), 40);  // other pixels keep their alpha
}

TEST(Effects, OutlineOfASinglePixel) {
    Bitmap b = Clear(10, 10);
    b.SetPixel(5, 5, kInk);
    b.SetPixelAlpha(5, 5, 255);
    DrawOutline(b, 1, kEffect);
    ASSERT_EQ(b.Width(), 18);
    ASSERT_EQ(b.Height(), 18);
    EXPECT_EQ(b.Pixel(9, 9), kInk);
    const std::set<std::pair<int, int>> outline = {{8, 8}, {10, 8}, {8, 10}, {10, 10},
                                                   {9, 7}, {7, 9}, {11, 9}, {9, 11}};
    std::set<std::pair<int, int>> expected = outline;
    expected.insert({9, 9});
    EXPECT_EQ(Covered(b), expected);
    for (auto [x, y] : outline) {
        EXPECT_EQ(b.Pixel(x, y), kEffect) << x << "," << y;
        EXPECT_EQ(b.Alpha(x, y), 255);
    }
}

TEST(Effects, ShadowGrowthAndMargins) {
    struct Case {
        double radius;
        int ox, oy, growth, margin;
    };
    const Case cases[] = {
        {3, 3, 3, 21, 10},  // 2·3 + 15
        {0, 1, -1, 2, 1},
        {0.5, 0, 0, 2, 1},  // trunc(2.5)
        {-1, 0, 0, 1, 0},   // a negative radius shrinks g, never below 1
        {0, -4, 2, 8, 4},
        {300, 0, 0, 1500, 750},  // a hand-edited huge radius: mostly clear rows, cheap to blur
    };
    for (const Case& c : cases) {
        Bitmap b(10, 6, kInk);  // opaque, no alpha plane: the plane is made at 255
        AddSoftShadow(b, c.radius, c.ox, c.oy, kEffect);
        ASSERT_EQ(b.Width(), 10 + c.growth);
        ASSERT_EQ(b.Height(), 6 + c.growth);
        EXPECT_EQ(b.Pixel(c.margin, c.margin), kInk);
        EXPECT_EQ(b.Alpha(c.margin, c.margin), 255);
        EXPECT_EQ(b.Alpha(c.margin + 9, c.margin + 5), 255);
        if (c.margin > 0) {
            EXPECT_NE(b.Pixel(c.margin - 1, c.margin), kInk);
        }
    }
}

TEST(Effects, SoftShadowLiesBelowRightOnlyWhereTheLayerWasClear) {
    Bitmap b(10, 10, kInk);
    AddSoftShadow(b, 3, 3, 3, kEffect);
    ASSERT_EQ(b.Width(), 31);
    // Content from (10, 10) to (19, 19), untouched; margins 10 left/top, 11 right/bottom.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) ASSERT_EQ(b.Alpha(x, y), 255);
    EXPECT_EQ(b.Pixel(15, 15), kInk);
    // Beside the box the shadow shows in its colour, stronger where it was shifted to.
    EXPECT_EQ(b.Pixel(20, 15), kEffect);
    EXPECT_GT(b.Alpha(20, 15), b.Alpha(9, 15));
    EXPECT_GT(b.Alpha(15, 21), b.Alpha(15, 8));
    // The far corner gets nothing: the shifted blur starts 3 px in from it.
    EXPECT_EQ(b.Alpha(0, 0), 0);
    EXPECT_EQ(b.Pixel(0, 0), kBlack);
    // The blur is symmetric about the shifted box centre (17.5, 17.5) on each axis.
    EXPECT_GT(b.Alpha(7, 15), 0);
    EXPECT_EQ(b.Alpha(7, 15), b.Alpha(28, 15));
    EXPECT_EQ(b.Alpha(15, 7), b.Alpha(15, 28));
}

// σ = 1 around one opaque pixel: 255 · G(dx) · G(dy) with G the normalised Gaussian over ±3
// (0.399, 0.242, 0.054, 0.004), in the shadow colour; the pixel itself stays.
TEST(Effects, ShadowOfASinglePixelIsTheGaussian) {
    Bitmap b = Clear(1, 1);
    b.SetPixel(0, 0, kInk);
    b.SetPixelAlpha(0, 0, 255);
    AddSoftShadow(b, 1, 0, 0, kEffect);  // g = 5: 6 × 6, the pixel at (2, 2)
    ASSERT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Pixel(2, 2), kInk);
    EXPECT_EQ(b.Alpha(2, 2), 255);
    const double g[] = {0.39905, 0.24203, 0.05400, 0.00443};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            if (x == 2 && y == 2) continue;
            const double expected = 255 * g[std::abs(x - 2)] * g[std::abs(y - 2)];
            EXPECT_NEAR(b.Alpha(x, y), expected, 1.0) << x << "," << y;
            if (b.Alpha(x, y) != 0) {
                EXPECT_EQ(b.Pixel(x, y), kEffect);
            }
        }
}

// Turning the layer half round, shadowing it and turning it back must equal the shadow with
// the offsets negated (g even, so the margins match); offsets beyond the blur radius make the
// shadow read rows well ahead of and behind
// the rows it writes, both ways.
TEST(Effects, BlurredShadowIsSymmetricUnderAHalfTurn) {
    Bitmap b = test::RandomBitmap(37, 23, true, 3);
    for (std::size_t i = 0; i < b.PixelCount(); ++i)
        if (b.AlphaData()[i] < 160) b.AlphaData()[i] = 0;  // clear patches for the shadow to show in
    // A radius of 25.2 needs 151 taps, more than the small kernels use.
    for (auto [r, ox, oy] : {std::tuple(1.2, 2, 6), std::tuple(1.2, -3, 5), std::tuple(1.2, 0, -6), std::tuple(25.2, 4, -2)}) {
        SCOPED_TRACE(testing::Message() << r << ": " << ox << "," << oy);
        Bitmap direct = b;
        AddSoftShadow(direct, r, -ox, -oy, kEffect);
        Bitmap turned = RotateQuarterTurns(b, 2);
        AddSoftShadow(turned, r, ox, oy, kEffect);
        EXPECT_EQ(RotateQuarterTurns(turned, 2), direct);
    }
}

TEST(Effects, VolumeStepsTowardTheAngle) {
    Bitmap b = Clear(1, 1);
    b.SetPixelAlpha(0, 0, 255);
    DrawVolume(b, 1, kEffect, 90);  // one step (0, 2): g = 4
    ASSERT_EQ(b.Width(), 5);
    ASSERT_EQ(b.Height(), 5);
    EXPECT_EQ(Covered(b), (std::set<std::pair<int, int>>{{2, 2}, {2, 4}}));
    EXPECT_EQ(b.Pixel(2, 4), kEffect);

    Bitmap diag = Clear(1, 1);
    diag.SetPixelAlpha(0, 0, 255);
    DrawVolume(diag, 2, kEffect, 45);  // steps (1, 1), (2, 2): g = 2, then 4
    ASSERT_EQ(diag.Width(), 7);
    EXPECT_EQ(Covered(diag), (std::set<std::pair<int, int>>{{3, 3}, {4, 4}, {5, 5}, {6, 6}}));
}

// The wide vector path gives exactly the baseline's shadow: layers with clear patches, solid
// runs, an opaque band and ramps, wider than a vector block, every kind of radius and both offset signs.
TEST_P(WideLevel, EffectsWideShadowPathMatchesBaseline) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        Bitmap b = test::RandomBitmap(150 + 37 * int(seed), 40 + int(seed), true, seed);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                std::uint8_t& a = b.AlphaRow(y)[x];
                a = (x / 23 + y / 9) % 3 == 0 ? 0 : ((x / 41) % 2 ? 255 : a);
                if (x < 200 && y < 30) a = 255;  // opaque blocks: flat at a value other than 0
            }
        const double radius = std::array{0.0, 0.8, 3.0, 7.5, 2.2, 12.0}[seed - 1];
        const int ox = int(seed) * 3 - 9, oy = 5 - int(seed) * 2;
        Bitmap wide = b, baseline = b;
        AddSoftShadow(wide, radius, ox, oy, kEffect);
        SetSimdLimit(Simd::Baseline);
        AddSoftShadow(baseline, radius, ox, oy, kEffect);
        SetSimdLimit(GetParam());
        ASSERT_EQ(wide, baseline) << "seed " << seed;
    }
}

// Keying in wide vectors: the same alpha as the baseline, with and without a plane to start from.
TEST_P(WideLevel, EffectsWideKeyPathMatchesBaseline) {
    for (bool withAlpha : {false, true})
        for (int w : {1, 63, 64, 65, 200}) {
            Bitmap b = test::RandomBitmap(w, 3, withAlpha, std::uint32_t(w));
            for (int x = 0; x < w; x += 3) b.SetPixel(x, 1, kInk);  // every third pixel the key
            b.SetPixel(w - 1, 2, kInk);
            b.SetPixel(0, 0, kInk ^ 0x000001);  // near misses, one channel each
            if (w > 2) b.SetPixel(1, 0, kInk ^ 0x000100), b.SetPixel(2, 0, kInk ^ 0x010000);
            Bitmap wide = b, baseline = b;
            KeyColor(wide, kInk);
            SetSimdLimit(Simd::Baseline);
            KeyColor(baseline, kInk);
            SetSimdLimit(GetParam());
            ASSERT_EQ(wide, baseline) << w << " " << withAlpha;
            EXPECT_EQ(wide.Alpha(w - 1, 2), 0);
        }
}

// Offsets near the 32-bit limit with a very negative radius, as a hand-edited project can give:
// either the grown size is refused, or the shadow falls entirely off the layer.
TEST(Effects, ShadowOffsetsAtTheLimits) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    for (auto [ox, oy] : {std::pair(kMax, kMax), std::pair(kMin, 0), std::pair(0, kMin), std::pair(kMax, kMin)}) {
        Bitmap b(4, 3, kInk);
        EXPECT_THROW(AddSoftShadow(b, -1e9, ox, oy, kEffect), Error) << ox << "," << oy;
    }
    // 2 × 25e6 − 5e7 (radius clamped to −1e7): g = 1, and the shadow lies 25e6 px away.
    for (auto [ox, oy] : {std::pair(25'000'000, 7), std::pair(-3, -25'000'000), std::pair(-25'000'000, 25'000'000)}) {
        Bitmap b(4, 3, kInk);
        AddSoftShadow(b, -1e9, ox, oy, kEffect);
        ASSERT_EQ(b.Width(), 5);
        ASSERT_EQ(b.Height(), 4);
        EXPECT_EQ(Covered(b), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1},
                                                             {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}));
    }
}

// A radius far larger than the content: the blur keeps only the content's rows, yet each shadow
// pixel is still the separable Gaussian of the whole block.
TEST(Effects, LargeRadiusOverFewRowsIsStillTheGaussian) {
    for (auto [w, h, r] : {std::tuple(30, 2, 20), std::tuple(5, 1, 12), std::tuple(3, 40, 9)}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " radius " << r);
        Bitmap b(w, h, kInk);
        AddSoftShadow(b, r, 0, 0, kEffect);
        const int g = 5 * r, m = g / 2, R = 3 * r;
        ASSERT_EQ(b.Width(), w + g);
        std::vector<double> kernel(std::size_t(2 * R + 1));
        double sum = 0;
        for (int k = -R; k <= R; ++k)
            sum += kernel[std::size_t(k + R)] = std::exp(-double(k * k) / (2.0 * r * r));
        // The blur of a run [m, m + n) along one axis, at position v.
        const auto along = [&](int v, int n) {
            double total = 0;
            for (int c = m; c < m + n; ++c)
                if (std::abs(v - c) <= R) total += kernel[std::size_t(v - c + R)] / sum;
            return total;
        };
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                if (x >= m && x < m + w && y >= m && y < m + h) continue;  // the content itself
                ASSERT_NEAR(b.Alpha(x, y), 255 * along(x, w) * along(y, h), 1.0) << x << "," << y;
            }
    }
}

// The costs give the exact sizes the effects leave, and say "too large" at once for values that
// would grow past the limit, however extreme; sizes below 1 draw nothing.
TEST(Effects, CostsKnowTheSizeBeforehand) {
    constexpr std::int64_t kLimit = 256'000'000;
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    for (auto [r, ox, oy] :
         {std::tuple(3.0, 3, 3), std::tuple(0.0, -7, 2), std::tuple(-2.0, 1, 1), std::tuple(2.5, 0, -4)}) {
        Bitmap b = Clear(13, 7);
        b.SetPixelAlpha(4, 3, 255);
        const EffectCost cost = SoftShadowCost(13, 7, r, ox, oy, kLimit);
        AddSoftShadow(b, r, ox, oy, kEffect);
        EXPECT_EQ(std::pair(cost.width, cost.height),
                  std::pair(std::int64_t(b.Width()), std::int64_t(b.Height())))
            << r << " " << ox << "," << oy;
        EXPECT_FALSE(cost.tooLarge);
    }
    for (int size : {kMin, -1, 0, 1, 2}) {
        Bitmap b = Clear(9, 5);
        b.SetPixelAlpha(4, 2, 255);
        const EffectCost cost = OutlineCost(9, 5, size, kLimit);
        DrawOutline(b, size, kEffect);
        EXPECT_EQ(std::pair(cost.width, cost.height),
                  std::pair(std::int64_t(b.Width()), std::int64_t(b.Height())))
            << size;
        if (size < 1) {
            EXPECT_EQ(cost.work, 0);
        }
    }
    for (int size : {kMin, 0, 1, 5})
        for (int angle : {0, 45, 90, 200, 360}) {
            Bitmap b = Clear(9, 5);
            b.SetPixelAlpha(4, 2, 255);
            const EffectCost cost = VolumeCost(9, 5, size, angle, kLimit);
            DrawVolume(b, size, kEffect, angle);
            EXPECT_EQ(std::pair(cost.width, cost.height),
                      std::pair(std::int64_t(b.Width()), std::int64_t(b.Height())))
                << size << " at " << angle;
        }
    EXPECT_TRUE(OutlineCost(40, 12, kMax, kLimit).tooLarge);
    EXPECT_TRUE(VolumeCost(40, 12, kMax, 45, kLimit).tooLarge);
    EXPECT_TRUE(SoftShadowCost(40, 12, 2147483647.0, 0, 0, kLimit).tooLarge);
    EXPECT_TRUE(SoftShadowCost(40, 12, 0, kMin, kMax, kLimit).tooLarge);
    // A huge radius on a tiny layer stays within the size limit; its work is counted, not done.
    const EffectCost wide = SoftShadowCost(40, 12, 2500, 0, 0, kLimit);
    EXPECT_FALSE(wide.tooLarge);
    EXPECT_EQ(wide.width, 40 + 12500);
}

TEST(Effects, EmptyBitmapIsSkipped) {
    Bitmap b;
    KeyColor(b, kWhite);
    AddSoftShadow(b, 3, 3, 3, kEffect);
    DrawOutline(b, 2, kEffect);
    DrawVolume(b, 3, kEffect, 45);
    EXPECT_TRUE(b.Empty());
}

}  // namespace
}  // namespace velmora
