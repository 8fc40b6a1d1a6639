/*
 * Checks the geometry operations on Bitmap: quarter turns, the two mirrors, transpose, crop,
 * rectangle fill and rotation by any number of degrees. Each test builds a reproducible random
 * bitmap or a flat one and applies an operation. It then compares single pixels and alpha values,
 * or whole bitmaps by equality, against the source or against another operation that must agree.
 * The last test runs under the WideLevel fixture and rotates each case twice, once at the
 * fixture's level and once with the limit set to the baseline, and requires identical bitmaps.
 */
#include "imaging/Geometry.h"

#include <gtest/gtest.h>

#include "TestBitmaps.h"
#include "WideLevels.h"
#include "imaging/Simd.h"

namespace velmora {
namespace {

using test::WideLevel;

using test::RandomBitmap;

TEST(Geometry, QuarterTurnMovesCornersClockwiseAndCarriesAlpha) {
    const Bitmap b = RandomBitmap(3, 2, true);
    // For this 2-row source a clockwise quarter turn maps source (x, y) to result (1 − y, x), so
    // the sides swap to 2 × 3.
    const Bitmap r = RotateQuarterTurns(b, 1);
    ASSERT_EQ(r.Width(), 2);
    ASSERT_EQ(r.Height(), 3);
    // Clockwise: top-left goes to top-right, top-right to bottom-right, bottom-left to top-left.
    EXPECT_EQ(r.Pixel(1, 0), b.Pixel(0, 0));
    EXPECT_EQ(r.Pixel(1, 2), b.Pixel(2, 0));
    EXPECT_EQ(r.Pixel(0, 0), b.Pixel(0, 1));
    EXPECT_EQ(r.Alpha(1, 2), b.Alpha(2, 0));
    EXPECT_EQ(r.Alpha(0, 0), b.Alpha(0, 1));
}

TEST(Geometry, QuarterTurnCountsWrapInBothDirections) {
    const Bitmap b = RandomBitmap(5, 3, true);
    EXPECT_EQ(RotateQuarterTurns(b, 0), b);
    // Turn counts are taken modulo 4, negative ones included: −8 and 4 reduce to 0, 5 to 1, −1 to
    // 3.
    EXPECT_EQ(RotateQuarterTurns(b, 4), b);
    EXPECT_EQ(RotateQuarterTurns(b, -8), b);
    EXPECT_EQ(RotateQuarterTurns(b, 5), RotateQuarterTurns(b, 1));
    EXPECT_EQ(RotateQuarterTurns(b, -1), RotateQuarterTurns(b, 3));
    EXPECT_EQ(RotateQuarterTurns(RotateQuarterTurns(b, 1), 1), RotateQuarterTurns(b, 2));
}

TEST(Geometry, BothMirrorsEqualAHalfTurn) {
    Bitmap b = RandomBitmap(7, 4, true);
    const Bitmap half = RotateQuarterTurns(b, 2);
    // Mirroring both axes sends (x, y) to (6 − x, 3 − y) in this 7 × 4 bitmap, which is where a
    // half turn puts it too.
    FlipHorizontal(b);
    FlipVertical(b);
    EXPECT_EQ(b, half);
}

TEST(Geometry, MirrorsReverseRowsAndRowOrder) {
    Bitmap b = RandomBitmap(3, 2, true);
    const Bitmap original = b;
    FlipHorizontal(b);
    // A horizontal mirror sends x to 2 − x within each row of a 3-wide bitmap, and alpha moves
    // with the colour.
    EXPECT_EQ(b.Pixel(0, 1), original.Pixel(2, 1));
    EXPECT_EQ(b.Alpha(2, 0), original.Alpha(0, 0));
    b = original;
    FlipVertical(b);
    // A vertical mirror swaps rows 0 and 1 and leaves columns in place.
    EXPECT_EQ(b.Pixel(2, 0), original.Pixel(2, 1));
    EXPECT_EQ(b.Alpha(0, 1), original.Alpha(0, 0));
}

TEST(Geometry, TransposeSwapsCoordinates) {
    const Bitmap b = RandomBitmap(4, 3, true);
    const Bitmap t = Transpose(b);
    ASSERT_EQ(t.Width(), 3);
    ASSERT_EQ(t.Height(), 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(t.Pixel(y, x), b.Pixel(x, y));
            EXPECT_EQ(t.Alpha(y, x), b.Alpha(x, y));
        }
}

TEST(Geometry, CropAndFillClipToTheImage) {
    const Bitmap b = RandomBitmap(6, 5, true);
    const Bitmap c = Crop(b, 4, -1, 10, 3);  // only x 4..5, y 0..1 lie inside
    ASSERT_EQ(c.Width(), 2);
    ASSERT_EQ(c.Height(), 2);
    // The crop's origin is the first pixel inside the image, (4, 0), so crop (1, 1) is source (5,
    // 1).
    EXPECT_EQ(c.Pixel(1, 1), b.Pixel(5, 1));
    EXPECT_EQ(c.Alpha(0, 0), b.Alpha(4, 0));
    // A rectangle that starts at x = 6, the image width, has no pixel inside and gives an empty
    // bitmap.
    EXPECT_TRUE(Crop(b, 6, 0, 3, 3).Empty());

    Bitmap f = b;
    // The rectangle spans x −2..1 and y 3..11; clipped to 6 × 5 it covers x 0..1 and y 3..4, sets
    // colour and alpha there and leaves every other pixel as it was.
    FillRect(f, -2, 3, 4, 9, 0x123456, 7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x < 2 && y >= 3;
            EXPECT_EQ(f.Pixel(x, y), inside ? 0x123456u : b.Pixel(x, y));
            EXPECT_EQ(f.Alpha(x, y), inside ? 7 : b.Alpha(x, y));
        }
}

TEST(Geometry, RotateByMultiplesOf90IsExact) {
    const Bitmap b = RandomBitmap(5, 3, true);
    EXPECT_EQ(Rotate(b, 0, kWhite), b);
    EXPECT_EQ(Rotate(b, 360, kWhite), b);
    // Degrees reduce modulo 360: 450 is one quarter turn and −90 is three, and the result must
    // equal RotateQuarterTurns exactly.
    EXPECT_EQ(Rotate(b, 450, kWhite), RotateQuarterTurns(b, 1));
    EXPECT_EQ(Rotate(b, -90, kWhite), RotateQuarterTurns(b, 3));
}

// A 40 × 20 box turned 30 degrees: round(0.866·45 + 0.5·25) − 6 = 45 wide,
// round(0.5·45 + 0.866·25) − 6 = 38 high; the centre shows the box, the corners lie outside it.
TEST(Geometry, Rotate30KeepsOpaqueBorderCornersWithoutAlphaAndClearsThemWithAlpha) {
    constexpr Color kBox = 0x3366CC, kBorder = 0x00FF00;
    Bitmap opaque(40, 20, kBox);
    const Bitmap r = Rotate(opaque, 30, kBorder);
    ASSERT_EQ(r.Width(), 45);
    ASSERT_EQ(r.Height(), 38);
    // Without an alpha plane the result gets none, so the corners outside the turned box take the
    // border colour.
    EXPECT_FALSE(r.HasAlpha());
    EXPECT_EQ(r.Pixel(0, 0), kBorder);
    EXPECT_EQ(r.Pixel(44, 37), kBorder);
    EXPECT_EQ(r.Pixel(22, 19), kBox);

    Bitmap clear = opaque;
    clear.SetAlpha(255);
    const Bitmap a = Rotate(clear, 30, kBorder);
    ASSERT_EQ(a.Width(), 45);
    ASSERT_EQ(a.Height(), 38);
    // With an alpha plane the corners outside the box become fully transparent instead.
    ASSERT_TRUE(a.HasAlpha());
    EXPECT_EQ(a.Alpha(0, 0), 0);
    EXPECT_EQ(a.Alpha(44, 0), 0);
    EXPECT_EQ(a.Alpha(0, 37), 0);
    EXPECT_EQ(a.Alpha(22, 19), 255);
    EXPECT_EQ(a.Pixel(22, 19), kBox);
}

TEST(Geometry, RotateTurnsClockwise) {
    // A marker right of the centre lands below it after a clockwise turn of about 90 degrees.
    Bitmap b(21, 21, kBlack);
    // The 3 × 3 marker covers x 15..17 and y 9..11, so its centre (16, 10) is 6 pixels right of
    // the image centre (10, 10).
    FillRect(b, 15, 9, 3, 3, kWhite);
    const Bitmap r = Rotate(b, 89, kBlack);
    // The turned image can be larger than 21 × 21, so the centre is taken from the result.
    const int cx = r.Width() / 2, cy = r.Height() / 2;
    EXPECT_EQ(r.Pixel(cx, cy + 6), kWhite);
    EXPECT_EQ(r.Pixel(cx + 6, cy), kBlack);
}

// The wide rotation gives exactly the baseline's pixels: with and without alpha, every octant,
// small layers and rows longer than a vector step.
TEST_P(WideLevel, GeometryWideRotationMatchesBaseline) {
    // The seed advances for each case, so every bitmap differs and still repeats from run to run.
    std::uint32_t seed = 70;
    for (int angle : {30, -30, 1, 45, 89, 91, 135, 200, 271, 359})
        for (bool alpha : {false, true})
            for (auto [w, h] : {std::pair(1, 1), std::pair(5, 3), std::pair(70, 20), std::pair(33, 90)}) {
                const Bitmap b = test::RandomBitmap(w, h, alpha, ++seed);
                const Bitmap wide = Rotate(b, angle, MakeColor(10, 200, 30));
                // The first Rotate ran at the level the fixture set; the limit drops to the
                // baseline for the reference and is restored so the next case runs wide again.
                SetSimdLimit(Simd::Baseline);
                const Bitmap baseline = Rotate(b, angle, MakeColor(10, 200, 30));
                SetSimdLimit(GetParam());
                ASSERT_EQ(wide, baseline) << angle << " " << alpha << " " << w << "x" << h;
            }
}

}  // namespace
}  // namespace velmora
