#include "imaging/Compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "TestBitmaps.h"
#include "WideLevels.h"
#include "imaging/Simd.h"

namespace velmora {
namespace {

using test::WideLevel;

Layer Solid(int w, int h, Color c, int alpha = -1, int x = 0, int y = 0, int opacity = 255) {
    Layer l{Bitmap(w, h, c), x, y, opacity};
    if (alpha >= 0) l.bitmap.SetAlpha(std::uint8_t(alpha));
    return l;
}

// The rule written out in real numbers: the reference the integer merge must match exactly.
struct Expected {
    double colour[3];
    double alpha;
};
Expected Reference(const std::uint8_t* cu, int au, const std::uint8_t* cl, int al) {
    const double u = au / 255.0, l = al / 255.0, a = u + l * (1 - u);
    Expected e{};
    for (int c = 0; c < 3; ++c) e.colour[c] = a == 0 ? cu[c] : (cu[c] * u + cl[c] * l * (1 - u)) / a;
    e.alpha = a * 255;
    return e;
}

// Exact halves exist (aU 102, aL 170 gives a plain mean); a double may land either side of them.
void ExpectRounded(double exact, int got) {
    const double frac = exact - std::floor(exact);
    if (std::abs(frac - 0.5) < 1e-9)
        EXPECT_TRUE(got == int(std::floor(exact)) || got == int(std::ceil(exact))) << exact << " " << got;
    else
        EXPECT_EQ(got, std::clamp(int(std::lround(exact)), 0, 255)) << exact;
}

TEST(Compose, RoundingOfTwoByTwoCases) {
    struct Case {
        Color lower;
        int lowerAlpha, lowerOpacity;
        Color upper;
        int upperAlpha, upperOpacity;
        Color colour;
        int alpha;  // −1: no alpha plane left
    };
    const Case cases[] = {
        {0x000000, -1, 255, 0x0000FF, 128, 255, 0x000080, -1},   // 255·128/255 = 128
        {0x000000, -1, 255, 0x0000FF, 255, 100, 0x000064, -1},   // opacity caps the upper alpha
        {0x000000, -1, 255, 0x0000FF, 90, 200, 0x00005A, -1},    // the alpha caps it
        {0x00000A, 170, 255, 0x000015, 102, 255, 0x000010, 204}, // a = 0.8, colour (10 + 21) / 2 = 15.5
        {0x0000FF, 0, 255, 0x000011, 0, 255, 0x000011, 0},        // a = 0 takes the upper colour
        {0x0000C8, 255, 100, 0x000000, 0, 255, 0x0000C8, 100},    // the lower's opacity becomes alpha
        {0x000064, 128, 255, 0x0000C8, 64, 255, 0x00008C, 160},   // (200·64·255 + 100·128·191)/N
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.lower << " under " << c.upper);
        const Layer merged = MergeLayers(Solid(2, 2, c.lower, c.lowerAlpha, 0, 0, c.lowerOpacity),
                                         Solid(2, 2, c.upper, c.upperAlpha, 0, 0, c.upperOpacity));
        ASSERT_EQ(merged.bitmap.Width(), 2);
        EXPECT_EQ(merged.opacity, 255);
        EXPECT_EQ(merged.bitmap.HasAlpha(), c.alpha >= 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(merged.bitmap.Pixel(x, y), c.colour);
                if (c.alpha >= 0) {
                    EXPECT_EQ(merged.bitmap.Alpha(x, y), c.alpha);
                }
            }
    }
}

// Random colours, alphas, opacities and positions (inside the lower layer on odd seeds, so the
// in-place path is taken, straddling its edges on even ones), every pixel of the union checked.
TEST(Compose, IntegerMergeMatchesTheRuleOnRandomValues) {
    for (bool lowerAlpha : {false, true}) {
        SCOPED_TRACE(lowerAlpha ? "lower with alpha" : "opaque lower");
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 rng(seed);
            const int lowerOpacity = lowerAlpha ? int(rng() % 256) : 255;
            const int upperOpacity = int(rng() % 256);
            const int ux = seed % 2 ? int(rng() % 17) : int(rng() % 41) - 20;
            const int uy = seed % 2 ? int(rng() % 25) : int(rng() % 41) - 20;
            SCOPED_TRACE(testing::Message() << "upper at " << ux << "," << uy);
            const Layer lower{test::RandomBitmap(64, 64, lowerAlpha, seed), 0, 0, lowerOpacity};
            const Layer upper{test::RandomBitmap(48, 40, true, seed + 100), ux, uy, upperOpacity};
            const Layer merged = MergeLayers(lower, upper);
            ASSERT_EQ(merged.x, std::min(0, ux));
            ASSERT_EQ(merged.y, std::min(0, uy));
            for (int y = 0; y < merged.bitmap.Height(); ++y)
                for (int x = 0; x < merged.bitmap.Width(); ++x) {
                    const int lx = x + merged.x, ly = y + merged.y, upx = lx - ux, upy = ly - uy;
                    const bool inLower = lx < 64 && ly < 64 && lx >= 0 && ly >= 0;
                    const bool inUpper = upx >= 0 && upy >= 0 && upx < 48 && upy < 40;
                    const std::uint8_t white[3] = {255, 255, 255};
                    const std::uint8_t* cu = inUpper ? upper.bitmap.Row(upy) + 3 * upx : white;
                    const std::uint8_t* cl = inLower ? lower.bitmap.Row(ly) + 3 * lx : white;
                    const int au = inUpper ? std::min<int>(upper.bitmap.Alpha(upx, upy), upperOpacity) : 0;
                    const int al = inLower ? std::min<int>(lower.bitmap.Alpha(lx, ly), lowerOpacity) : 0;
                    // One layer alone keeps its colour even where its alpha is 0.
                    const Expected e = inUpper && inLower ? Reference(cu, au, cl, al)
                                       : inUpper          ? Reference(cu, au, cu, 0)
                                                          : Reference(cl, al, cl, 0);
                    const std::uint8_t* got = merged.bitmap.Row(y) + 3 * x;
                    for (int c = 0; c < 3; ++c) ExpectRounded(e.colour[c], got[c]);
                    ExpectRounded(e.alpha, merged.bitmap.Alpha(x, y));
                    if (HasFailure()) return;
                }
        }
    }
}

TEST(Compose, LayerPastEachEdgeEnlargesTheMerge) {
    struct Case {
        int x, y;
        int ux, uy, uw, uh;  // the union rectangle
    };
    // A 10 × 8 image at (0, 0) and a 4 × 4 layer.
    const Case cases[] = {
        {-3, 2, -3, 0, 13, 8},  // left
        {2, -5, 0, -5, 10, 13}, // top
        {8, 2, 0, 0, 12, 8},    // right
        {2, 6, 0, 0, 10, 10},   // bottom
        {-2, -2, -2, -2, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer at " << c.x << "," << c.y);
        const Layer merged = MergeLayers(Solid(10, 8, 0x111111), Solid(4, 4, 0x0000FF, -1, c.x, c.y));
        EXPECT_EQ(merged.x, c.ux);
        EXPECT_EQ(merged.y, c.uy);
        ASSERT_EQ(merged.bitmap.Width(), c.uw);
        ASSERT_EQ(merged.bitmap.Height(), c.uh);
        ASSERT_TRUE(merged.bitmap.HasAlpha());
        // Image pixels stay where they were, the layer lands at its place, the rest is clear white.
        auto at = [&](int x, int y) { return std::pair(merged.bitmap.Pixel(x - c.ux, y - c.uy), merged.bitmap.Alpha(x - c.ux, y - c.uy)); };
        EXPECT_EQ(at(c.x, c.y), std::pair(Color(0x0000FF), std::uint8_t(255)));
        EXPECT_EQ(at(c.x + 3, c.y + 3), std::pair(Color(0x0000FF), std::uint8_t(255)));
        const int ix = c.x < 0 ? 9 : 0, iy = c.y < 0 ? 7 : 0;
        EXPECT_EQ(at(ix, iy), std::pair(Color(0x111111), std::uint8_t(255)));
        for (int y = c.uy; y < c.uy + c.uh; ++y)
            for (int x = c.ux; x < c.ux + c.uw; ++x) {
                const bool inImage = x >= 0 && x < 10 && y >= 0 && y < 8;
                const bool inLayer = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4;
                if (!inImage && !inLayer) {
                    EXPECT_EQ(at(x, y), std::pair(kWhite, std::uint8_t(0)));
                }
            }
    }
}

TEST(Compose, StackMergesFromTheTopDownInPlace) {
    LayerStack stack(Solid(8, 6, 0x808080));
    stack.Add(Solid(4, 4, 0x0000FF, 200, 1, 1, 255));
    stack.Add(Solid(3, 3, 0x00FF00, 255, 2, 2, 100));
    const Layer expected = MergeLayers(stack[0], MergeLayers(stack[1], stack[2]));
    const Layer merged = MergeStack(std::move(stack));
    EXPECT_EQ(merged.bitmap, expected.bitmap);
    EXPECT_FALSE(merged.bitmap.HasAlpha());  // an opaque image stays opaque
    EXPECT_EQ(merged.x, 0);
    EXPECT_EQ(merged.y, 0);
}

// Watermarks reaching past the image are cut to it when the stack is merged: the result keeps the
// image's size and place, undistorted, and inside it the pixels are those of the uncut merge.
// Offsets far beyond any image size cut the layer away instead of failing on the union's size.
TEST(Compose, StackIsCutToTheImage) {
    struct Case {
        int baseX, baseY, x, y;
    };
    const Case cases[] = {
        {0, 0, -3, 2},
        {0, 0, 2, -5},
        {0, 0, 8, 2},
        {0, 0, 2, 6},
        {0, 0, -2, -2},
        {0, 0, -50, -50},
        {5, 3, 3, 1},
        {5, 3, 13, 9},
        {0, 0, 2'000'000'000, 5},
        {0, 0, -2'000'000'000, -2'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "image at " << c.baseX << "," << c.baseY << ", layer at " << c.x << "," << c.y);
        LayerStack stack(Solid(10, 8, 0x111111, -1, c.baseX, c.baseY));
        stack.Add(Solid(4, 4, 0x0000FF, 200, c.x, c.y));
        stack.Add(Solid(3, 3, 0x00FF00, 255, c.baseX + 1, c.baseY + 1, 100));
        const Layer merged = MergeStack(LayerStack(stack));
        EXPECT_EQ(merged.x, c.baseX);
        EXPECT_EQ(merged.y, c.baseY);
        ASSERT_EQ(merged.bitmap.Width(), 10);
        ASSERT_EQ(merged.bitmap.Height(), 8);
        EXPECT_FALSE(merged.bitmap.HasAlpha());  // an opaque image stays opaque
        if (std::abs(c.x) > 1000) {
            LayerStack without(stack[0]);  // the far layer is as if it were not there
            without.Add(stack[2]);
            EXPECT_EQ(merged.bitmap, MergeStack(std::move(without)).bitmap);
            continue;
        }
        const Layer uncut = MergeLayers(stack[0], MergeLayers(stack[1], stack[2]));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(merged.bitmap.Pixel(x, y),
                          uncut.bitmap.Pixel(c.baseX + x - uncut.x, c.baseY + y - uncut.y))
                    << x << "," << y;
    }
}

TEST(Compose, ClipLayerCutsToTheImageRectangle) {
    struct Case {
        int x, y, w, h;      // the layer
        int ex, ey, ew, eh;  // what is left of it (ew 0: nothing)
    };
    const Case cases[] = {
        {2, 1, 4, 3, 2, 1, 4, 3},       // inside: unchanged
        {-2, -1, 4, 3, 0, 0, 2, 2},     // past the top-left
        {8, 6, 4, 3, 8, 6, 2, 2},       // past the bottom-right
        {-5, -5, 20, 20, 0, 0, 10, 8},  // over the whole image
        {10, 0, 4, 3, 0, 0, 0, 0},      // just right of it
        {-2'000'000'000, 0, 4, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer at " << c.x << "," << c.y);
        Layer layer{test::RandomBitmap(c.w, c.h, true, 7), c.x, c.y, 200};
        const Layer original = layer;
        ClipLayer(layer, 10, 8);
        if (c.ew == 0) {
            EXPECT_TRUE(layer.bitmap.Empty());
            continue;
        }
        EXPECT_EQ(layer.x, c.ex);
        EXPECT_EQ(layer.y, c.ey);
        EXPECT_EQ(layer.opacity, 200);
        ASSERT_EQ(layer.bitmap.Width(), c.ew);
        ASSERT_EQ(layer.bitmap.Height(), c.eh);
        for (int y = 0; y < c.eh; ++y)
            for (int x = 0; x < c.ew; ++x) {
                const int sx = c.ex + x - c.x, sy = c.ey + y - c.y;
                ASSERT_EQ(layer.bitmap.Pixel(x, y), original.bitmap.Pixel(sx, sy));
                ASSERT_EQ(layer.bitmap.Alpha(x, y), original.bitmap.Alpha(sx, sy));
            }
    }
}

TEST(Compose, EmptyLayersContributeNothing) {
    const Layer base = Solid(5, 5, 0x123456);
    const Layer merged = MergeLayers(base, Layer{Bitmap(), -20, -20, 255});
    EXPECT_EQ(merged.bitmap, base.bitmap);
    EXPECT_EQ(merged.x, 0);
    const Layer onEmpty = MergeLayers(Layer{}, Solid(2, 2, 0x654321, -1, 3, 4, 128));
    EXPECT_EQ(onEmpty.x, 3);
    EXPECT_EQ(onEmpty.y, 4);
    EXPECT_EQ(onEmpty.bitmap.Alpha(1, 1), 128);
}

// The wide vector path over an opaque lower gives exactly the baseline's merge: upper layers
// with and without alpha, clear and solid runs, every kind of opacity, widths around the vector.
TEST_P(WideLevel, ComposeWideMergePathMatchesBaseline) {
    std::uint32_t seed = 1;
    for (int w : {63, 64, 130, 200})
        for (bool withAlpha : {true, false})
            for (int opacity : {0, 1, 128, 254, 255}) {
                Bitmap up = test::RandomBitmap(w, 4, withAlpha, ++seed);
                if (withAlpha)
                    for (int x = 0; x < w; ++x) {
                        up.AlphaRow(1)[x] = 0;                    // a clear row
                        up.AlphaRow(2)[x] = x < 70 ? 255 : 0;     // solid, then clear
                    }
                const Layer lower{test::RandomBitmap(w + 9, 7, false, ++seed), 0, 0, 255};
                const Layer upper{up, 5, 2, opacity};
                Layer wide = lower, baseline = lower;
                MergeInto(wide, upper);
                SetSimdLimit(Simd::Baseline);
                MergeInto(baseline, upper);
                SetSimdLimit(GetParam());
                ASSERT_EQ(wide.bitmap, baseline.bitmap) << w << " " << withAlpha << " " << opacity;
            }
}

}  // namespace
}  // namespace velmora
