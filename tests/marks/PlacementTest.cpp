/*
 * Checks how a layer is placed and how picture watermarks are built. Place sets only the fields
 * PlaceLayer reads, so anchors, auto fit and tiling can be checked on LayerPosX and LayerPosY
 * without drawing. The RenderMark tests write solid PNG pictures into a temporary folder, so every
 * probed pixel has a known colour and alpha. These tests cover stretching into the inset
 * rectangle, keeping the picture's own transparency, keying by the brush colour, cutting to the
 * image, and the tile grid with its pitch clamp.
 */
#include <gtest/gtest.h>

#include "codecs/Codecs.h"
#include "base/Error.h"
#include "marks/Render.h"
#include "TempDir.h"

using namespace velmora;
using namespace velmora::marks;

namespace {

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kGreen = MakeColor(0, 255, 0);

// Offsets default to 10, the margin the nine-anchor table below is worked out with.
void Place(RenderState& s, int W, int H, int cx, int cy, const std::string& position, int ox = 10, int oy = 10) {
    s.ImageWidth = W;
    s.ImageHeight = H;
    s.TextExtent = {cx, cy};
    s.Position = position;
    s.OffsetX = ox;
    s.OffsetY = oy;
    PlaceLayer(s);
}

// A picture watermark whose file is a solid `w` × `h` picture of `color`, written into `dir`.
Marks PictureMark(const test::TempDir& dir, int w, int h, Color color, bool withAlpha = false) {
    Bitmap picture(w, h, color);
    // A full alpha channel with only the top-left pixel transparent lets a test see that the
    // picture's own transparency survives rendering.
    if (withAlpha) {
        picture.SetAlpha(255);
        picture.SetPixelAlpha(0, 0, 0);
    }
    const auto path = dir / ("picture-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    SaveImageFile(picture, path);
    Marks m;
    m.Type = "image";
    m.Picture = path.string();
    // With Background on, the brush colour is not keyed out, so solid pictures stay opaque unless
    // a test turns it off.
    m.Background = true;
    return m;
}

}  // namespace

TEST(MarksPlaceLayer, NineAnchorsOn800x600) {
    struct Case { const char* position; int x, y; };
    // Image 800×600, extent 200×50, offsets 10. Right gives 800−200−10=590 and down gives
    // 600−50−10=540. Centred gives (800−200)/2+10=310 and (600−50)/2+10=285.
    const Case cases[] = {{"LeftUp", 10, 10},   {"Up", 310, 10},     {"RightUp", 590, 10},
                          {"Left", 10, 285},    {"Center", 310, 285}, {"Right", 590, 285},
                          {"LeftDown", 10, 540}, {"Down", 310, 540},  {"RightDown", 590, 540}};
    RenderState s;
    for (const Case& c : cases) {
        Place(s, 800, 600, 200, 50, c.position);
        EXPECT_EQ(s.LayerPosX, c.x) << c.position;
        EXPECT_EQ(s.LayerPosY, c.y) << c.position;
    }
}

TEST(MarksPlaceLayer, HalvingTruncatesTowardZeroAndUnknownAnchorsKeepThePosition) {
    RenderState s;
    Place(s, 801, 600, 200, 50, "Center", 0, 0);
    EXPECT_EQ(s.LayerPosX, 300);
    // The image is smaller than the extent, so (179−200)/2 = −21/2 truncates to −10, where
    // flooring would give −11.
    Place(s, 179, 29, 200, 50, "Center", 0, 0);  // differences −21, −21
    EXPECT_EQ(s.LayerPosX, -10);
    EXPECT_EQ(s.LayerPosY, -10);
    // The lowercase name matches no anchor, so LayerPosX keeps the −10 from the previous call.
    Place(s, 800, 600, 200, 50, "center");  // names are case-sensitive
    EXPECT_EQ(s.LayerPosX, -10);
    // Auto fit centres a text whatever the anchor; offsets are ignored.
    s.AutoFit = true;
    // The layer is centred without offsets: (800−201)/2=299 and (600−51)/2=274, and the 30-pixel
    // offsets are ignored.
    Place(s, 800, 600, 201, 51, "LeftUp", 30, 30);
    EXPECT_EQ(s.LayerPosX, 299);
    EXPECT_EQ(s.LayerPosY, 274);
    // A tiled layer lies at the offsets.
    s.AutoFit = false;
    s.Tiled = true;
    Place(s, 800, 600, 200, 50, "RightDown", 7, -3);
    EXPECT_EQ(s.LayerPosX, 7);
    EXPECT_EQ(s.LayerPosY, -3);
}

TEST(MarksPictureMark, AutoFitStretchesIntoTheInsetRectangle) {
    test::TempDir dir;
    Marks m = PictureMark(dir, 100, 50, kRed);
    m.AutoFitSize = 1;
    m.FontOpacity = 200;
    RenderState s;
    // The layer covers the whole 800×600 image at offset (10, 10). The 100×50 picture is stretched
    // inside it to 760×560, which is the image less 40 each way. The fill around it stays white.
    const Layer layer = RenderMark(s, m, 800, 600);
    EXPECT_EQ(layer.x, 10);
    EXPECT_EQ(layer.y, 10);
    ASSERT_EQ(layer.bitmap.Width(), 800);
    ASSERT_EQ(layer.bitmap.Height(), 600);
    EXPECT_EQ(layer.opacity, 200);
    struct Probe { int x, y; Color color; int alpha; };
    // Picture at (10, 10)..(769, 569) of the layer, i.e. (20, 20)..(779, 579) on the image.
    for (Probe p : {Probe{10, 10, kRed, 200}, {769, 569, kRed, 200}, {9, 10, kWhite, 255}, {770, 300, kWhite, 255},
                    {400, 570, kWhite, 255}}) {
        EXPECT_EQ(layer.bitmap.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
        EXPECT_EQ(layer.bitmap.Alpha(p.x, p.y), p.alpha) << p.x << "," << p.y;
    }
}

TEST(MarksPictureMark, KeepsItsOwnTransparencyAndKeyingStillApplies) {
    test::TempDir dir;
    Marks m = PictureMark(dir, 30, 20, kRed, true);
    m.Position = "RightDown";
    RenderState s;
    Layer layer = RenderMark(s, m, 100, 100);
    // RightDown with the default offsets of 10 puts the 30×20 picture at 100−30−10=60 and
    // 100−20−10=70.
    EXPECT_EQ(layer.x, 60);
    EXPECT_EQ(layer.y, 70);
    ASSERT_TRUE(layer.bitmap.HasAlpha());
    EXPECT_EQ(layer.bitmap.Alpha(0, 0), 0);
    EXPECT_EQ(layer.bitmap.Alpha(1, 0), 255);

    m = PictureMark(dir, 40, 20, kWhite);
    m.Background = false;  // white is the brush colour: keyed out
    layer = RenderMark(s, m, 100, 100);
    // With Background off, pixels equal to the brush colour get alpha 0.
    EXPECT_EQ(layer.bitmap.Alpha(5, 5), 0);
    // Limited to the image less 10 and cut at the right.
    m = PictureMark(dir, 100, 20, kRed);
    // The 100-wide picture on a 60-wide image becomes 60−10=50 wide; its height of 20 fits and is
    // kept.
    layer = RenderMark(s, m, 60, 100);
    EXPECT_EQ(layer.bitmap.Width(), 50);
    EXPECT_EQ(layer.bitmap.Height(), 20);
}

TEST(MarksPictureMark, UnreadablePictureIsAnErrorNamingIt) {
    test::TempDir dir;
    Marks m;
    m.Type = "image";
    m.Picture = (dir / "missing.png").string();
    RenderState s;
    try {
        RenderMark(s, m, 100, 100);
        // Reached only if the missing picture rendered without throwing.
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
    }
}

TEST(MarksTiles, GridOfPictureCellsOn800x600) {
    test::TempDir dir;
    Marks m = PictureMark(dir, 200, 50, kRed);
    m.PositionType = 1;
    m.OffsetX = 3;
    m.OffsetY = 4;
    RenderState s;
    // The layer lies at the offsets (3, 4) and measures 800−10−20=770 by 600−10−20=570, where 10
    // is the default tile gap. Cells repeat every 200+10=210 pixels across and 50+10=60 down.
    const Layer layer = RenderMark(s, m, 800, 600);
    EXPECT_EQ(layer.x, 3);
    EXPECT_EQ(layer.y, 4);
    ASSERT_EQ(layer.bitmap.Width(), 770);
    ASSERT_EQ(layer.bitmap.Height(), 570);
    // Cells at x = 0, 210, 420, 630 (the last cut at 770) and y = 0, 60, ..., 540 (cut at 570).
    const auto red = [&](int x, int y) { return layer.bitmap.Pixel(x, y) == kRed; };
    // The first and last columns of each cell are red, and the gap columns between cells are not.
    for (int x : {0, 199, 210, 409, 420, 630, 769}) EXPECT_TRUE(red(x, 0)) << x;
    for (int x : {200, 209, 410, 629}) EXPECT_FALSE(red(x, 0)) << x;
    for (int y : {49, 60, 540, 569}) EXPECT_TRUE(red(0, y)) << y;
    for (int y : {50, 59, 530}) EXPECT_FALSE(red(0, y)) << y;
}

TEST(MarksTiles, PitchBelowOneIsTakenAsOne) {
    test::TempDir dir;
    Marks m = PictureMark(dir, 20, 10, kGreen);
    m.PositionType = 1;
    m.TileSpaceX = -20;  // pitch 0
    m.TileSpaceY = -30;  // pitch −20
    RenderState s;
    // The same image-less-gap-less-20 rule gives 60−(−20)−20=60 wide and 40−(−30)−20=50 high. With
    // both pitches clamped to 1, each cell starts one pixel after the last.
    const Layer layer = RenderMark(s, m, 60, 40);
    ASSERT_EQ(layer.bitmap.Width(), 60);
    ASSERT_EQ(layer.bitmap.Height(), 50);
    // Cells overlap at every pixel: all green.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(layer.bitmap.Pixel(x, y), kGreen) << x << "," << y;
}
