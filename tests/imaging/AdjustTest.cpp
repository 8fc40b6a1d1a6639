/*
 * Tests for AdjustBrightnessContrastSaturation. All-zero settings leave a bitmap unchanged, and
 * each slider at ±100 gives a fixed result while alpha stays untouched. Each slider moves a known
 * pixel the expected way, and a rectangle confines the change. A pixel's output does not depend on
 * the other pixels processed with it, and the wide vector path matches the baseline exactly.
 * SetSimdLimit changes state shared by later calls, so the WideLevel test restores its parameter's
 * level after each forced baseline run.
 */
#include "imaging/Adjust.h"

#include <gtest/gtest.h>

#include <tuple>

#include "TestBitmaps.h"
#include "WideLevels.h"
#include "imaging/Simd.h"

namespace velmora {
namespace {

using test::WideLevel;

TEST(Adjust, ZeroLeavesEveryPixelUnchanged) {
    Bitmap b = test::RandomBitmap(64, 32, true);
    const Bitmap original = b;
    AdjustBrightnessContrastSaturation(b, 0, 0, 0);
    EXPECT_EQ(b, original);
}

TEST(Adjust, ExtremesGiveGreyBlackAndFlatPivot) {
    struct Case {
        int b, c, s;
        // Captureless lambdas convert to this plain function pointer, so the table below can hold
        // a different check for each case.
        bool (*holds)(std::uint8_t r, std::uint8_t g, std::uint8_t bl);
        const char* what;
    };
    const Case cases[] = {
        {0, 0, -100, [](std::uint8_t r, std::uint8_t g, std::uint8_t bl) { return r == g && g == bl; }, "grey"},
        {-100, 0, 0, [](std::uint8_t r, std::uint8_t g, std::uint8_t bl) { return r == 0 && g == 0 && bl == 0; }, "black"},
        {0, -100, 0, [](std::uint8_t r, std::uint8_t g, std::uint8_t bl) { return r == 128 && g == 128 && bl == 128; }, "flat"},
        {100, 0, 0, [](std::uint8_t r, std::uint8_t g, std::uint8_t bl) { return r == 255 && g == 255 && bl == 255; }, "white"},
    };
    for (const Case& c : cases) {
        Bitmap b = test::RandomBitmap(32, 32, true, 5);
        const Bitmap original = b;
        AdjustBrightnessContrastSaturation(b, c.b, c.c, c.s);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint8_t* p = b.Row(y) + 3 * x;
                // ASSERT stops the case at the first bad pixel instead of reporting up to 1024
                // failures.
                ASSERT_TRUE(c.holds(p[0], p[1], p[2])) << c.what << " at " << x << "," << y;
                // Whatever the sliders do, the alpha plane that RandomBitmap was asked for must
                // come through unchanged.
                ASSERT_EQ(b.Alpha(x, y), original.Alpha(x, y));
            }
    }
}

TEST(Adjust, DirectionsOfEachSlider) {
    Bitmap b(1, 1, MakeColor(200, 100, 60));
    Bitmap brighter = b, moreContrast = b, moreColour = b;
    AdjustBrightnessContrastSaturation(brighter, 30, 0, 0);
    AdjustBrightnessContrastSaturation(moreContrast, 0, 30, 0);
    AdjustBrightnessContrastSaturation(moreColour, 0, 0, 50);
    // Brightness +30 raises both the high red (200) and the low blue (60), unlike contrast and
    // saturation, which push them apart.
    EXPECT_GT(RedOf(brighter.Pixel(0, 0)), 200);
    EXPECT_GT(BlueOf(brighter.Pixel(0, 0)), 60);
    EXPECT_GT(RedOf(moreContrast.Pixel(0, 0)), 200);  // above the pivot moves up
    EXPECT_LT(BlueOf(moreContrast.Pixel(0, 0)), 60);  // below it moves down
    EXPECT_GT(RedOf(moreColour.Pixel(0, 0)), 200);    // away from the mean 120
    EXPECT_LT(BlueOf(moreColour.Pixel(0, 0)), 60);
}

// A pixel's result depends on that pixel alone, however many are processed together.
TEST(Adjust, PixelsInBulkMatchPixelsOnTheirOwn) {
    // A width of 23 is prime, so any vector step from 2 to 22 leaves a partial block at the end of
    // each row.
    const Bitmap original = test::RandomBitmap(23, 5, false, 11);
    for (auto [bright, contrast, sat] : {std::tuple(35, -20, 60), std::tuple(-60, 80, -45), std::tuple(0, 0, 100)}) {
        Bitmap bulk = original;
        AdjustBrightnessContrastSaturation(bulk, bright, contrast, sat);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 23; ++x) {
                // A 1×1 bitmap holds the pixel alone, so any disagreement exposes a dependence on
                // neighbours or on the pixel's place in a row.
                Bitmap one(1, 1, original.Pixel(x, y));
                AdjustBrightnessContrastSaturation(one, bright, contrast, sat);
                ASSERT_EQ(bulk.Pixel(x, y), one.Pixel(0, 0)) << x << "," << y << " b" << bright << " c" << contrast << " s" << sat;
            }
    }
}

TEST(Adjust, RectangleLimitsTheChange) {
    Bitmap b(6, 4, MakeColor(90, 150, 210));
    // The rectangle reaches past the 6×4 bitmap, so only the part inside, x ≥ 4 and y ≥ 2, may
    // turn black.
    AdjustBrightnessContrastSaturation(b, -100, 0, 0, Rect{4, 2, 10, 10});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.Pixel(x, y), x >= 4 && y >= 2 ? kBlack : MakeColor(90, 150, 210)) << x << "," << y;
}

// The wide vector path gives exactly the baseline's results: rows of every length around the
// vector steps, rectangles starting at odd pixels, each slider alone and all together.
TEST_P(WideLevel, AdjustWidePathMatchesBaseline) {
    const std::tuple<int, int, int> settings[] = {{35, -20, 60}, {-60, 80, -45}, {0, 0, 100}, {0, 0, -100},
                                                  {70, 0, 0},    {0, -35, 0},    {-100, 100, 13}};
    // The widths 63 to 66 sit around a 64-pixel step, 130 and 200 cover several steps, and 1 to 3
    // are shorter than any step.
    for (int w : {1, 2, 3, 63, 64, 65, 66, 130, 200}) {
        const Bitmap original = test::RandomBitmap(w, 3, false, std::uint32_t(w));
        for (auto [bright, contrast, sat] : settings)
            for (const std::optional<Rect> area : {std::optional<Rect>(), std::optional<Rect>(Rect{1, 1, w - 1, 2})}) {
                Bitmap wide = original, baseline = original;
                AdjustBrightnessContrastSaturation(wide, bright, contrast, sat, area);
                // The wide result is taken first at the parameter's level. The baseline is then
                // forced for one call, and the level is restored so the next iteration runs wide
                // again.
                SetSimdLimit(Simd::Baseline);
                AdjustBrightnessContrastSaturation(baseline, bright, contrast, sat, area);
                SetSimdLimit(GetParam());
                ASSERT_EQ(wide, baseline) << "w" << w << " b" << bright << " c" << contrast << " s" << sat;
            }
    }
}

}  // namespace
}  // namespace velmora
