/*
 * Checks DrawingFont behaviour: how point sizes map to heights, which face a name resolves to,
 * metrics for em and cell heights, width and weight requests, unsmoothed rendering, background
 * fill, clipping of bad input, and concurrent use. The anonymous-namespace helpers build a font
 * from LogFont fields, draw black text onto a white bitmap sized to the text extent, and count
 * pixels of one colour. Most assertions compare pixel counts or whole bitmaps rather than exact
 * glyph shapes.
 */
#include "text/DrawingFont.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::text;

namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
const std::string kSample = "Velmora watermark 2026, Quick brown fox";
const std::string kLower = "abcdefghijklmnopqrstuvwxyz";

// Fills the LogFont in the order height, width, weight, italic, face. The defaults request an
// upright Times New Roman with width 0 and weight 0.
std::shared_ptr<const DrawingFont> Font(int height, int width = 0, int weight = 0, bool italic = false,
                                        std::string face = "Times New Roman") {
    return DrawingFont::Make({height, width, weight, italic, std::move(face)});
}

Bitmap Draw(const DrawingFont& font, const std::string& text) {
    const TextSize size = font.Extent(text);
    // Adds a 2-pixel margin on every side, so ink that overhangs the extent (bold or italic edges)
    // still lands inside the bitmap.
    Bitmap bitmap(size.width + 4, size.height + 4, kWhite);
    // With no background, only glyph pixels change from white, so counting black measures ink
    // alone.
    font.TextOut(bitmap, 2, 2, text, kBlack, std::nullopt);
    return bitmap;
}

int Count(const Bitmap& b, Color c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
}

}  // namespace

TEST(PointsAndHeights, ConvertAt96PixelsPerInchHalvesAwayFromZero) {
    struct Case { int points, height; };
    // Positive points give negative (em) heights: 14 × 96 / 72 = 18.67 rounds to 19, giving -19. A
    // negative point size flips the sign, so -14 gives 19.
    for (Case c : {Case{14, -19}, {12, -16}, {9, -12}, {0, 0}, {72, -96}, {-14, 19}})
        EXPECT_EQ(PointsToHeight(c.points), c.height) << c.points;
    // Converting back multiplies by 0.75 and flips the sign: -19 gives 14.25, which becomes 14; 21
    // gives -15.75, which becomes -16.
    struct Back { int height, points; };
    // 2 × 0.75 = 1.5 and 6 × 0.75 = 4.5 are the halves.
    for (Back c : {Back{-19, 14}, {-16, 12}, {-12, 9}, {2, -2}, {-2, 2}, {6, -5}, {-6, 5}, {21, -16}, {0, 0}})
        EXPECT_EQ(HeightToPoints(c.height), c.points) << c.height;
}

TEST(DrawingFont, TimesNewRomanResolvesToAFaceAndUnknownNamesStillDraw) {
    // Times New Roman maps to a metric-compatible family. An unknown name still yields some named
    // face that can measure text.
    EXPECT_EQ(Font(-19)->FamilyName(), "Liberation Serif");
    auto unknown = Font(-19, 0, 0, false, "No Such Family 1234");
    EXPECT_FALSE(unknown->FamilyName().empty());
    EXPECT_GT(unknown->Extent("abc").width, 0);
}

TEST(DrawingFont, NegativeHeightIsTheEmAndPositiveHeightTheCell) {
    // The em is smaller than the cell: ascent + descent of Liberation Serif is about 1.1 em.
    auto em = Font(-19);
    // At em height 19, ascent 17 plus descent 4 gives a 21-pixel line, taller than the em.
    EXPECT_EQ(em->Ascent(), 17);
    EXPECT_EQ(em->Descent(), 4);
    EXPECT_EQ(em->Extent("x").height, 21);
    for (int height : {1, 9, 10, 19, 37, 100, 481}) {
        // Each width is 45% of the height, truncated; for example, 37 gives 16.
        auto cell = Font(height, height * 45 / 100);
        EXPECT_EQ(cell->CellHeight(), height);
        EXPECT_EQ(cell->Extent("Hg").height, height);
        EXPECT_GE(cell->Ascent(), cell->Descent());
    }
    // A 19-pixel cell holds a smaller em than a 19-pixel em, so the same text measures narrower.
    EXPECT_LT(Font(19)->Extent(kSample).width, em->Extent(kSample).width);
    // Height 0 falls back to the same cell as -16, which is 12 points.
    EXPECT_EQ(Font(0)->CellHeight(), Font(-16)->CellHeight());
    // Absurd requests are clamped, never passed on to the rasteriser unchecked.
    Bitmap b(20, 20, kWhite);
    // Only the height and width are set, to int extremes. The test passes if drawing returns at
    // all.
    for (LogFont absurd : {LogFont{INT32_MIN, INT32_MIN}, LogFont{INT32_MAX, 1}, LogFont{1, INT32_MAX}})
        DrawingFont::Make(absurd)->TextOut(b, 0, 0, "Wi", kBlack, kRed);
}

TEST(DrawingFont, WidthRequestSetsTheAverageCharacterWidth) {
    auto font = Font(-19, -8);  // 14 points, trunc(0.45 × -19)
    EXPECT_EQ(font->AverageCharWidth(), 8);
    // Asking for the natural average changes nothing; asking for twice it doubles the line.
    auto natural = Font(-19);
    auto same = Font(-19, natural->AverageCharWidth());
    EXPECT_NEAR(same->Extent(kSample).width, natural->Extent(kSample).width, 0.05 * natural->Extent(kSample).width);
    // A request of 8 against one of 16 should double the width of the alphabet.
    const double narrow = Font(-19, 8)->Extent(kLower).width;
    const double wide = Font(-19, 16)->Extent(kLower).width;
    EXPECT_NEAR(wide / narrow, 2.0, 0.1);
    EXPECT_EQ(Font(-19, 16)->CellHeight(), natural->CellHeight());
    // The average as fonts define it (lowercase and blank weighted by English frequency) comes
    // within a pixel of the request; Times New Roman and its substitute share it.
    const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                             56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    for (int request : {5, 8, 13}) {
        auto requested = Font(-19, -request);
        double average = 0;
        for (int i = 0; i < 27; ++i)
            average += requested->Extent(std::string(1, i < 26 ? char('a' + i) : ' ')).width * weights[i] / 1000.0;
        EXPECT_NEAR(average, request, 1.0) << request;
    }
}

TEST(DrawingFont, BoldIsWiderThanRegularRealOrSynthesised) {
    for (const char* face : {"Times New Roman", "DejaVu Math TeX Gyre"}) {  // the second has no bold
        auto regular = Font(-19, 0, 0, false, face);
        auto bold = Font(-19, 0, 1000, false, face);
        EXPECT_GT(bold->Extent(kSample).width, regular->Extent(kSample).width) << face;
        EXPECT_EQ(bold->FamilyName(), regular->FamilyName());
        // Bold also lays down more black pixels for the same word.
        EXPECT_GT(Count(Draw(*bold, "Hello"), kBlack), Count(Draw(*regular, "Hello"), kBlack)) << face;
        // A synthesised slant moves pixels even where the face has no italic.
        EXPECT_FALSE(Draw(*Font(-19, 0, 0, true, face), "lll") == Draw(*regular, "lll")) << face;
    }
}

TEST(DrawingFont, GlyphsAreUnsmoothed) {
    for (int height : {-12, -19, 40}) {
        Bitmap b = Draw(*Font(height, 0, 0, true), kSample);
        const int ink = Count(b, kBlack);
        EXPECT_GT(ink, 0);
        // Every pixel must be pure black or pure white, with no blended edge colours, even for
        // italic and large sizes.
        EXPECT_EQ(ink + Count(b, kWhite), b.Width() * b.Height()) << height;
    }
}

TEST(DrawingFont, BackgroundCoversExactlyTheExtent) {
    auto font = Font(-19);
    const TextSize size = font->Extent("Hi there");
    Bitmap b(size.width + 10, size.height + 10, kWhite);
    // Draws blue ink on a red background at (3, 4), inside a bitmap 10 pixels larger than the
    // extent.
    font->TextOut(b, 3, 4, "Hi there", kBlue, kRed);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // The background must fill exactly the extent rectangle at the draw origin and touch
            // nothing outside it.
            const bool inside = x >= 3 && x < 3 + size.width && y >= 4 && y < 4 + size.height;
            const Color c = b.Pixel(x, y);
            if (inside)
                ASSERT_TRUE(c == kRed || c == kBlue) << x << "," << y;
            else
                ASSERT_EQ(c, kWhite) << x << "," << y;
        }
    // Guards against a draw that fills only the background and no ink.
    EXPECT_GT(Count(b, kBlue), 0);
}

TEST(DrawingFont, ClipsAtEveryEdgeAndSurvivesBadInput) {
    auto font = Font(-40, 0, 1000, true);
    Bitmap b(30, 20, kWhite);
    // The texts are invalid and truncated UTF-8, an empty string, an embedded NUL, and control
    // characters.
    const std::string texts[] = {"Wg", "\xff\xfe\xc3(\xe2\x82", "", std::string("a\0b", 3), "\t\n\r"};
    // The origins lie partly off the bitmap or near the int limits; these draws only need to
    // finish without faulting.
    const int points[][2] = {{-15, -25}, {20, 10}, {-2000000000, 5}, {2000000000, 2000000000}, {5, -2147483647}};
    for (const std::string& text : texts)
        for (auto p : points) font->TextOut(b, p[0], p[1], text, kBlack, kRed);
    Bitmap empty;
    // Drawing into a default-constructed bitmap must also return without faulting.
    font->TextOut(empty, 0, 0, "Wg", kBlack, kRed);
    // Poster-sized glyphs are drawn without being kept; only a corner of them is visible.
    auto huge = Font(3000, 1350, 1000);
    Bitmap corner(50, 50, kWhite);
    // At this offset, the 50 × 50 window falls inside the solid block glyphs, so every pixel turns
    // black.
    huge->TextOut(corner, -200, -1200, "\u2588\u2588", kBlack, std::nullopt);  // full blocks
    EXPECT_EQ(Count(corner, kBlack), 50 * 50);
    // A clipped draw keeps the pixels a full draw puts into the visible part.
    Bitmap whole(200, 100, kWhite), part(30, 20, kWhite);
    font->TextOut(whole, 0, 0, "Wg", kBlack, std::nullopt);
    // Shifting the origin by (-5, -7) means part(x, y) must equal whole(x + 5, y + 7).
    font->TextOut(part, -5, -7, "Wg", kBlack, std::nullopt);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(part.Pixel(x, y), whole.Pixel(x + 5, y + 7));
}

TEST(DrawingFont, ThreadsDrawTheSamePixelsAsOneThread) {
    const Bitmap expected = Draw(*Font(-19, -8, 1000), kSample);
    std::vector<Bitmap> results(4);
    std::vector<std::thread> threads;
    for (Bitmap& result : results)
        threads.emplace_back([&result] {
            // Each thread first creates and measures fonts at many sizes, so font creation
            // overlaps across threads before drawing.
            for (int height = 9; height < 60; ++height) Font(height, height * 45 / 100)->Extent(kSample);
            result = Draw(*Font(-19, -8, 1000), kSample);
        });
    for (std::thread& t : threads) t.join();
    // Each thread's bitmap must match the one drawn earlier on the main thread, pixel for pixel.
    for (const Bitmap& result : results) EXPECT_TRUE(result == expected);
}
