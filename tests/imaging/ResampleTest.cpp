#include "imaging/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestBitmaps.h"
#include "WideLevels.h"
#include "imaging/Simd.h"
#include "base/Error.h"

namespace velmora {
namespace {

using test::WideLevel;

TEST(Resample, RequestedSizes) {
    struct Case {
        int w, h, rw, rh, ew, eh;
    };
    const Case cases[] = {
        {1024, 768, 800, 599, 800, 599},
        {1024, 768, 0, 0, 1024, 768},    // 0 keeps a side
        {1024, 768, 0, 300, 1024, 300},
        {1024, 768, -500, -400, 500, 400},  // negative by absolute value
        {1024, 768, -1, 384, 512, 384},     // −1 keeps proportions
        {1024, 768, 512, -1, 512, 384},
        {1024, 768, -1, -300, 400, 300},
        {1024, 768, 1000, -1, 1000, 750},
        {1024, 768, -1, 0, 1024, 768},
        {1024, 768, 1, -1, 1, 1},           // 0.75 becomes 1
        {1024, 768, -1, -1, 1024, 768},
        {3, 1000, -1, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResampleSize(c.w, c.h, c.rw, c.rh), std::pair(c.ew, c.eh))
            << c.w << "x" << c.h << " to " << c.rw << "," << c.rh;
}

TEST(Resample, OwnSizeAndEmptyImageAreLeftAlone) {
    Bitmap b = test::RandomBitmap(17, 9, true);
    const Bitmap original = b;
    Resample(b, 17, 9);
    EXPECT_EQ(b, original);
    Resample(b, 0, -9);
    EXPECT_EQ(b, original);
    Bitmap empty;
    Resample(empty, 100, 100);
    EXPECT_TRUE(empty.Empty());
    EXPECT_TRUE(Resampled(Bitmap(0, 5), 10, 10).Empty());
}

TEST(Resample, FlatImageStaysFlatInEveryChannel) {
    Bitmap b(1024, 768, 0x4080C0);
    b.SetAlpha(77);
    for (auto [w, h] : {std::pair(800, 599), std::pair(333, 1000), std::pair(1500, 7)}) {
        Bitmap r = b;
        Resample(r, w, h);
        ASSERT_EQ(r.Width(), w);
        ASSERT_EQ(r.Height(), h);
        ASSERT_TRUE(r.HasAlpha());
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                ASSERT_EQ(r.Pixel(x, y), 0x4080C0u) << x << "," << y;
                ASSERT_EQ(r.Alpha(x, y), 77);
            }
    }
}

// Row of grey values, one pixel high, alpha equal to the grey (so the plane is checked too).
Bitmap GreyRow(std::initializer_list<int> values) {
    Bitmap b(int(values.size()), 1);
    b.SetAlpha(0);
    int x = 0;
    for (int v : values) {
        b.SetPixel(x, 0, MakeColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
        b.AlphaRow(0)[x++] = std::uint8_t(v);
    }
    return b;
}

TEST(Resample, GrowingInterpolatesAndShrinkingAverages) {
    struct Case {
        std::initializer_list<int> source;
        int width;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Centres aligned: positions −0.25, 0.25, 0.75, 1.25, held at the ends.
        {{0, 255}, 4, {0, 64, 191, 255}},
        // 3 → 2: each target covers 1.5 source pixels.
        {{0, 90, 180}, 2, {30, 150}},
        {{10, 20, 31, 40}, 2, {15, 36}},  // halving: pairs averaged, halves rounded up
        {{0, 30, 60, 90, 120, 150}, 1, {75}},
    };
    for (const Case& c : cases) {
        Bitmap b = GreyRow(c.source);
        Resample(b, c.width, 0);
        ASSERT_EQ(b.Width(), c.width);
        for (int x = 0; x < c.width; ++x) {
            EXPECT_EQ(RedOf(b.Pixel(x, 0)), c.expected[std::size_t(x)]) << x;
            EXPECT_EQ(b.Alpha(x, 0), c.expected[std::size_t(x)]) << x;
        }
    }
}

// The filter in real numbers: coverage weights when shrinking, the two nearest pixels when growing.
// Fixed-point weights may move a result by one level at most.
std::vector<std::vector<double>> ReferenceWeights(int src, int dst) {
    std::vector<std::vector<double>> w(std::size_t(dst), std::vector<double>(std::size_t(src), 0.0));
    for (int i = 0; i < dst; ++i) {
        if (dst > src) {
            const double pos = std::clamp((i + 0.5) * src / dst - 0.5, 0.0, double(src - 1));
            const int k = int(pos);
            w[std::size_t(i)][std::size_t(k)] += 1 - (pos - k);
            if (k + 1 < src) w[std::size_t(i)][std::size_t(k + 1)] += pos - k;
        } else {
            const double lo = double(i) * src / dst, hi = double(i + 1) * src / dst;
            for (int k = 0; k < src; ++k)
                w[std::size_t(i)][std::size_t(k)] = std::max(0.0, std::min(hi, k + 1.0) - std::max(lo, double(k))) * dst / src;
        }
    }
    return w;
}

TEST(Resample, MatchesTheFilterInRealNumbers) {
    const Bitmap b = test::RandomBitmap(50, 40, true, 9);
    for (auto [w, h] : {std::pair(17, 13), std::pair(90, 70), std::pair(33, 80), std::pair(50, 21)}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Bitmap r = b;
        Resample(r, w, h);
        const auto wx = ReferenceWeights(50, w), wy = ReferenceWeights(40, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    double v = 0;
                    for (int sy = 0; sy < 40; ++sy)
                        for (int sx = 0; sx < 50; ++sx) {
                            const double weight = wx[std::size_t(x)][std::size_t(sx)] * wy[std::size_t(y)][std::size_t(sy)];
                            if (weight != 0) v += weight * (c < 3 ? b.Row(sy)[3 * sx + c] : b.AlphaRow(sy)[sx]);
                        }
                    const int got = c < 3 ? r.Row(y)[3 * x + c] : r.AlphaRow(y)[x];
                    ASSERT_NEAR(got, v, 1.0) << x << "," << y << " channel " << c;
                }
    }
}

// Shrinking by a hundred times and more: one dark pixel in a white row darkens its target pixel
// by its share of the coverage, never more, and no weight turns negative (which showed as a
// bright row gone dark or wrapped around). Both passes are checked, rows and columns.
TEST(Resample, LargeShrinksKeepEveryWeightWithinTheFilter) {
    const int cases[][2] = {{1998, 10}, {2000, 13}, {4000, 30}, {3000, 7}, {100000, 3}};
    for (const auto& c : cases) {
        const int src = c[0], dst = c[1];
        const auto w = ReferenceWeights(src, dst);
        for (int dark : {0, src / 2, src / dst, src - 1}) {
            Bitmap row(src, 1, kWhite);
            row.SetPixel(dark, 0, kBlack);
            Bitmap column(1, src, kWhite);
            column.SetPixel(0, dark, kBlack);
            const Bitmap shrunkRow = Resampled(row, dst, 1), shrunkColumn = Resampled(column, 1, dst);
            for (int i = 0; i < dst; ++i) {
                const double expected = 255 * (1 - w[std::size_t(i)][std::size_t(dark)]);
                ASSERT_NEAR(RedOf(shrunkRow.Pixel(i, 0)), expected, 1.0)
                    << src << " -> " << dst << " dark " << dark << " at " << i;
                ASSERT_NEAR(BlueOf(shrunkColumn.Pixel(0, i)), expected, 1.0)
                    << src << " -> " << dst << " dark " << dark << " at " << i;
            }
        }
    }
}

TEST(Resample, ASizeBelowOneIsRefused) {
    const Bitmap b = test::RandomBitmap(20, 10, false);
    for (auto [w, h] : {std::pair(0, 5), std::pair(5, 0), std::pair(-1, 5), std::pair(0, 0)})
        EXPECT_THROW(Resampled(b, w, h), Error) << w << "x" << h;
}

TEST(Resample, ExactHalvingIsTheBoxAverageOfTheSeparablePasses) {
    const Bitmap b = test::RandomBitmap(8, 6, true);
    // Halving both sides at once and one side at a time give the same 2 × 2 averages.
    Bitmap both = b, rowsOnly = b;
    Resample(both, 4, 3);
    Resample(rowsOnly, 4, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* a = b.Row(2 * y) + 6 * x;
            const std::uint8_t* c = b.Row(2 * y + 1) + 6 * x;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(both.Row(y)[3 * x + k], (a[k] + a[k + 3] + c[k] + c[k + 3] + 2) / 4);
                EXPECT_EQ(rowsOnly.Row(2 * y)[3 * x + k], (a[k] + a[k + 3] + 1) / 2);
            }
            const std::uint8_t* p = b.AlphaRow(2 * y) + 2 * x;
            const std::uint8_t* q = b.AlphaRow(2 * y + 1) + 2 * x;
            EXPECT_EQ(both.AlphaRow(y)[x], (p[0] + p[1] + q[0] + q[1] + 2) / 4);
        }
}

// The wide vector paths (halving, column sums, the planar row pass) give exactly the baseline's
// pixels: halvings around the vector steps, shrinks of 2 to 5 taps, and ratios whose tap windows
// vary, with and without alpha.
TEST_P(WideLevel, ResampleWidePathsMatchBaseline) {
    const int sizes[][4] = {{84, 10, 42, 5},   {130, 6, 65, 3},  {400, 9, 200, 4}, {600, 40, 198, 13},
                            {500, 30, 101, 9}, {700, 12, 140, 4}, {333, 17, 65, 6}, {260, 20, 100, 7}};
    std::uint32_t seed = 40;
    for (const auto& z : sizes)
        for (bool alpha : {false, true}) {
            const Bitmap source = test::RandomBitmap(z[0], z[1], alpha, ++seed);
            const Bitmap wide = Resampled(source, z[2], z[3]);
            SetSimdLimit(Simd::Baseline);
            const Bitmap baseline = Resampled(source, z[2], z[3]);
            SetSimdLimit(GetParam());
            ASSERT_EQ(wide, baseline) << z[0] << "x" << z[1] << " -> " << z[2] << "x" << z[3] << " alpha " << alpha;
        }
}

}  // namespace
}  // namespace velmora
