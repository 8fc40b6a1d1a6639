/*
 * Checks how RenderMark turns a watermark record into a layer. It covers the drawing font, cutting
 * text to the image, tiling, the auto-fit search, independence from earlier renders, keying,
 * growth from effects and their order against rotation, inserted fields, clamping of effect
 * values, and the work and size limits checked before drawing. TextMark draws navy text on a
 * yellow cell background, so keyed and kept pixels can be told apart by colour alone.
 * ReferenceTiles draws a tiled layer the slow way, one text at each grid point in turn, and the
 * renderer's tiling must match it pixel for pixel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "base/Error.h"
#include "marks/Editor.h"
#include "marks/Render.h"

using namespace velmora;
using namespace velmora::marks;

namespace {

constexpr Color kNavy = MakeColor(0, 0, 128);
constexpr Color kYellow = MakeColor(255, 255, 0);

Marks TextMark(const std::string& text) {
    Marks m;
    m.TextString = text;
    m.Background = true;
    m.Font.color = kNavy;
    m.BrushColor = kYellow;
    return m;
}

// Tiles as the editor drew them: the text with its cell background at every grid point in turn.
Bitmap ReferenceTiles(RenderState& s, int W, int H) {
    auto font = s.FontFor(s.WorkFont);
    const int cw = s.TextExtent.cx, ch = s.TextExtent.cy;
    // The pitch is the cell size plus the gap and never less than 1. A negative gap makes cells
    // overlap, but the loops always move forward.
    const int pitchX = std::max(1, cw + s.TileSpaceX), pitchY = std::max(1, ch + s.TileSpaceY);
    // The layer is the image less the gap less 20 on each axis, filled with the brush colour. A
    // negative gap makes it larger than the image.
    Bitmap layer(W - s.TileSpaceX - 20, H - s.TileSpaceY - 20, s.BrushColor);
    // Both loops run up to and including H/pitchY and W/pitchX, so a row and a column past the
    // image edge are drawn and clipped by the layer.
    for (int r = 0; r <= H / pitchY; ++r)
        for (int c = 0; c <= W / pitchX; ++c)
            font->TextOut(layer, c * pitchX, r * pitchY, s.TextString, s.FontColor, s.BrushColor);
    return layer;
}

}  // namespace

TEST(MarksDrawingFontChoice, FourteenPointsAndTheStyles) {
    struct Case { bool bold, italic; int weight; };
    // The record has no size set, yet drawing always uses the 14-point height −19 and width −8.
    // Bold gives weight 1000, and FontWeight and FontItalic mirror the work font.
    for (Case c : {Case{false, false, 0}, {true, false, 1000}, {false, true, 0}, {true, true, 1000}}) {
        Marks m = TextMark("Abc");
        m.Font.bold = c.bold;
        m.Font.italic = c.italic;
        RenderState s;
        const Layer layer = RenderMark(s, m, 800, 600);
        EXPECT_EQ(s.WorkFont.height, -19);
        EXPECT_EQ(s.WorkFont.width, -8);
        EXPECT_EQ(s.WorkFont.weight, c.weight);
        EXPECT_EQ(s.WorkFont.italic, c.italic);
        EXPECT_EQ(s.FontWeight, c.weight);
        EXPECT_EQ(s.FontItalic, c.italic ? 1 : 0);
        // A single line of text makes the layer exactly one cell high.
        EXPECT_EQ(layer.bitmap.Height(), s.FontFor(s.WorkFont)->CellHeight());
    }
}

TEST(MarksSizeBox, TextWiderThanTheImageIsCut) {
    const Marks m = TextMark("A watermark text wide enough to be cut at the edge");
    RenderState s;
    // On a 5000-wide image the text is not cut, so w is its natural width.
    const int w = RenderMark(s, m, 5000, 600).bitmap.Width();
    ASSERT_GT(w, 100);
    struct Case { int imageWidth, boxWidth; };
    // An image narrower than the text cuts the box to the image less 20, so w−1 gives w−21 and
    // w−200 gives w−220. An image of width w or wider keeps the natural width, and TextExtent.cx
    // follows the box.
    for (Case c : {Case{w - 1, w - 21}, {w, w}, {w - 200, w - 220}, {w + 5, w}}) {
        EXPECT_EQ(RenderMark(s, m, c.imageWidth, 600).bitmap.Width(), c.boxWidth) << c.imageWidth;
        EXPECT_EQ(s.TextExtent.cx, c.boxWidth);
    }
}

TEST(MarksSizeBox, NoBoxGivesAnEmptyLayerEvenWithEffects) {
    Marks m = TextMark("Too wide for a tiny image");
    m.Outline = m.Volume = m.Shadow = true;
    m.Angle = 30;
    m.Position = "RightDown";
    RenderState s;
    const Layer layer = RenderMark(s, m, 12, 12);
    EXPECT_TRUE(layer.bitmap.Empty());
    // The box would be 12−20=−8 wide. TextExtent keeps that value, and outline, volume, shadow,
    // rotation and anchor do not revive the layer.
    EXPECT_EQ(s.TextExtent.cx, -8);
    m.PositionType = 1;
    EXPECT_TRUE(RenderMark(s, m, 12, 12).bitmap.Empty());
    m = TextMark("");
    // Empty text gives an empty layer even on a large image.
    EXPECT_TRUE(RenderMark(s, m, 800, 600).bitmap.Empty());
}

TEST(MarksTiles, TextTilesMatchDrawingEachTileInTurn) {
    struct Case { int gapX, gapY, W, H; bool italic; const char* text; };
    const Case cases[] = {
        {10, 10, 300, 120, false, "Tile me"},
        {0, 3, 260, 90, true, "jaf Italic jf"},  // ink past the cell on both sides
        {6, 2, 260, 90, true, "Vf gap jf"},      // ink reaching into the gaps
        {-15, -6, 200, 80, true, "Overlap jf"},  // cells overlapping
        {-200, 3, 90, 50, false, "Wide one"},    // pitch below 1
        {4, 4, 60, 60, false, "Wider than the image"},
        {-500, -500, 90, 70, true, "jjjf"},      // pitch 1 both ways: every tile overlaps
        {-500, 1, 120, 90, true, "fjj"},         // pitch 1 across, rows apart
        {-40, -500, 140, 60, true, "jfj jf"},    // columns apart, pitch 1 down
        {-35, -12, 150, 90, true, "fjjf"},       // a few pixels apart both ways
    };
    for (const Case& c : cases) {
        Marks m = TextMark(c.text);
        m.PositionType = 1;
        m.TileSpaceX = c.gapX;
        m.TileSpaceY = c.gapY;
        m.Font.italic = c.italic;
        RenderState s;
        const Layer layer = RenderMark(s, m, c.W, c.H);
        // The faster tiler has to match drawing every tile in turn, including italic ink past the
        // cell and overlapping cells.
        EXPECT_EQ(layer.bitmap, ReferenceTiles(s, c.W, c.H)) << c.text;
    }
}

TEST(MarksAutoFit, GrowsFromNineUntilTheTextReachesTheTarget) {
    Marks m = TextMark("Fit me");
    m.AutoFitSize = 1;
    m.Position = "RightDown";
    RenderState s;
    const Layer layer = RenderMark(s, m, 400, 300);
    // The width target for a 400-wide image with the default offset of 10 is 400−40−20=340.
    const int target = 400 - 40 - 20;
    const int h = s.FitHeight;
    // This measures the text in the trial font: a cell height, a width of 0.45 times the height,
    // and Times New Roman.
    const auto width = [&](int height) {
        return text::DrawingFont::Make({height, int(0.45 * height), 0, false, "Times New Roman"})->Extent("Fit me").width;
    };
    // Together with the next check, this shows h is the smallest height whose text width reaches
    // the target.
    EXPECT_GE(width(h), target);
    EXPECT_LT(width(h - 1), target);
    EXPECT_EQ(s.WorkFont.height, h);  // a cell height
    // A fitted text is centred, whatever the RightDown anchor says.
    EXPECT_EQ(layer.x, (400 - layer.bitmap.Width()) / 2);
    EXPECT_EQ(layer.y, (300 - layer.bitmap.Height()) / 2);
    // The same again comes from the remembered search and gives the same layer.
    RenderState fresh;
    // The render on s reuses the remembered search. Equality with a fresh state shows that the
    // remembered result changes nothing.
    EXPECT_EQ(RenderMark(s, m, 400, 300).bitmap, RenderMark(fresh, m, 400, 300).bitmap);
}

TEST(MarksAutoFit, NoTrialAndTheBound) {
    Marks m = TextMark("Fit me");
    m.AutoFitSize = 1;
    m.OffsetX = 3;
    RenderState s;
    // The target is 40−4·3−20=8. That is already below the starting trial of 9, so no trial font
    // is made and the −19 font from the record stays.
    RenderMark(s, m, 40, 40);  // target 8: the loaded font draws
    EXPECT_EQ(s.FitHeight, 8);
    EXPECT_EQ(s.WorkFont.height, -19);
    EXPECT_EQ(s.WorkFont.width, 0);
    // No height reaches the width, so the search stops one above max(9, 12), at 13.
    RenderMark(s, m, 2000, 12);  // never wide enough: ends above max(9, 12)
    EXPECT_EQ(s.FitHeight, 13);
    m.TextString.clear();
    RenderMark(s, m, 2000, 600);
    // Empty text needs no search, and FitHeight goes back to 8.
    EXPECT_EQ(s.FitHeight, 8);
}

TEST(MarksRenderMark, DependsOnlyOnTheRecordAndTheSize) {
    Marks first = TextMark("First");
    first.PositionType = 1;
    first.AutoFitSize = 1;
    first.ShadowRadius = 7;
    first.OffsetX = 77;
    Marks second = TextMark("Second");
    second.Position = "Nowhere";  // an anchor that names nothing: placed at the offsets
    second.Shadow = true;
    second.Type = "something else";
    RenderState used, fresh;
    RenderMark(used, first, 500, 400);
    // The first render leaves tiling, auto fit, a shadow radius and offset 77 in the state. None
    // of it may leak into the second render.
    const Layer a = RenderMark(used, second, 500, 400);
    const Layer b = RenderMark(fresh, second, 500, 400);
    EXPECT_EQ(a.bitmap, b.bitmap);
    // The unknown anchor leaves the layer at the default offset of 10.
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(a.y, b.y);
}

TEST(MarksEffects, KeyingAndTheOrderOfGrowthAndTurns) {
    Marks m = TextMark("Key");
    m.Background = false;
    RenderState s;
    const Layer plain = RenderMark(s, m, 800, 600);
    ASSERT_TRUE(plain.bitmap.HasAlpha());
    int keyed = 0, kept = 0;
    for (int y = 0; y < plain.bitmap.Height(); ++y)
        for (int x = 0; x < plain.bitmap.Width(); ++x) {
            const bool brush = plain.bitmap.Pixel(x, y) == kYellow;
            // With Background off, exactly the yellow brush pixels get alpha 0 and all others 255.
            EXPECT_EQ(plain.bitmap.Alpha(x, y), brush ? 0 : 255);
            (brush ? keyed : kept)++;
        }
    EXPECT_GT(keyed, 0);
    EXPECT_GT(kept, 0);

    m.Outline = true;  // + 8
    m.Shadow = true;   // + 21 with the initial 3, 3, 3
    m.Angle = 450;     // a quarter turn
    const Layer done = RenderMark(s, m, 800, 600);
    // The outline and shadow add 29 to each side before the quarter turn. After the turn the sides
    // swap, each still 29 larger.
    EXPECT_EQ(done.bitmap.Width(), plain.bitmap.Height() + 29);
    EXPECT_EQ(done.bitmap.Height(), plain.bitmap.Width() + 29);
    EXPECT_EQ(done.x, plain.x);  // effects never move the layer
}

TEST(MarksInsertFields, FixedValuesAppendedToTheText) {
    EditorState s;
    s.controls.EditText = "Shot";
    s.render.ImageWidth = 640;
    s.render.ImageHeight = 480;
    InsertInputs in{"IMG_1.jpg", "12 Kb", "640 x 480", 0};
    // Index 0 inserts nothing. Index 3 appends the dimensions after a space, and index 1 appends
    // the file name.
    ComboBoxInsertInfoChange(s, 0, in);
    EXPECT_EQ(s.controls.EditText, "Shot");
    ComboBoxInsertInfoChange(s, 3, in);
    EXPECT_EQ(s.controls.EditText, "Shot 640 x 480");
    ComboBoxInsertInfoChange(s, 1, in);
    EXPECT_EQ(s.controls.EditText, "Shot 640 x 480 IMG_1.jpg");
    // InsertIndex remembers the last field chosen.
    EXPECT_EQ(s.InsertIndex, 1);
    EXPECT_FALSE(InsertFieldValue(4, in).empty());
}

// Effect values the editor's controls cannot hold render as the nearest value they can (outline
// 1..2, volume 1..5, angle 0..360), however extreme; the record keeps its own value through a
// load and an OK, so a project saved again is unchanged.
TEST(MarksLimits, OutOfRangeEffectValuesRenderAsTheControlsAllow) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        int outline, volume, angle;        // as stored
        int outlineAs, volumeAs, angleAs;  // as drawn
    };
    const Case cases[] = {
        {10, 1, 45, 2, 1, 45},         {20, 1, 45, 2, 1, 45},   {kMin, 1, 45, 1, 1, 45},
        {0, 1, 45, 1, 1, 45},          {1, 1000, 45, 1, 5, 45}, {1, kMax, 45, 1, 5, 45},
        {1, -5, 45, 1, 1, 45},         {1, 3, 400, 1, 3, 360},  {1, 3, -90, 1, 3, 0},
        {kMax, kMin, kMax, 2, 1, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outline << " " << c.volume << " " << c.angle);
        Marks hostile = TextMark("Range");
        hostile.Background = false;
        hostile.Outline = hostile.Volume = true;
        hostile.OutlineSize = c.outline;
        hostile.VolumeSize = c.volume;
        hostile.VolumeAngle = c.angle;
        Marks tame = hostile;
        tame.OutlineSize = c.outlineAs;
        tame.VolumeSize = c.volumeAs;
        tame.VolumeAngle = c.angleAs;
        RenderState s;
        // Both renders use the same state, so only the clamped values can explain equal bitmaps.
        const Layer drawn = RenderMark(s, hostile, 400, 300);
        const Layer expected = RenderMark(s, tame, 400, 300);
        EXPECT_EQ(drawn.bitmap, expected.bitmap);

        MarksList list{hostile};
        EditorState editor;
        editor.Mode = "Edit";
        LoadMark(editor, list[0]);
        ButtonOkClick(editor, list, 0);
        // LoadMark and ButtonOkClick leave the stored out-of-range values as they were.
        EXPECT_EQ(list[0].OutlineSize, c.outline);
        EXPECT_EQ(list[0].VolumeSize, c.volume);
    }
}

// Values that would make a layer too large or its render too long fail before any drawing, with
// the watermark's name and the step to blame; the state renders the next watermark as usual.
TEST(MarksLimits, OverTheLimitsFailsAtOnceNamingTheWatermark) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        std::function<void(Marks&)> change;
        int W, H;
        const char* reason;
    };
    const Case cases[] = {
        {"huge shadow radius", [](Marks& m) { m.Shadow = true, m.ShadowRadius = kMax; }, 1000, 750,
         "the shadow would make its layer"},
        {"huge shadow offsets",
         [](Marks& m) { m.Shadow = true, m.ShadowOffsetX = kMin, m.ShadowOffsetY = kMax; }, 1000, 750,
         "the shadow would make its layer"},
        {"tile gaps far below zero",
         [](Marks& m) { m.PositionType = 1, m.TileSpaceX = m.TileSpaceY = -2'000'000'000; }, 1000, 750,
         "the tiles would make its layer"},
        {"an outline round a vast tiled layer",
         [](Marks& m) {
             m.PositionType = 1, m.TileSpaceX = m.TileSpaceY = -9000;
             m.Outline = true, m.OutlineSize = 2;
         },
         4000, 3000, "too much work to render (about"},
        {"tiles of a huge font", [](Marks& m) { m.PositionType = 1, m.Font.sizePoints = 100000; }, 4000, 3000,
         "the tiles would make a bitmap"},
        {"a fitted picture far off",
         [](Marks& m) { m.Type = "image", m.AutoFitSize = 1, m.OffsetX = -2'000'000'000; }, 1000, 750,
         "the fitted picture would make a bitmap"},
        {"a turn of a huge shadow", [](Marks& m) { m.Shadow = true, m.ShadowRadius = 3000, m.Angle = 45; },
         1000, 750, "the rotation would make its layer"},
    };
    // One state serves all cases, so the render after each refusal shows that a failed check
    // leaves the state usable.
    RenderState s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Marks m = TextMark("Some text");
        m.Name = "Hostile";
        c.change(m);
        if (m.Type == "image") {
            // An image case needs a readable picture so the failure comes from the size check and
            // not from loading.
            m.Picture = std::string(VELMORA_BIN_DIR) + "/library/logo.png";
        }
        try {
            RenderMark(s, m, c.W, c.H);
            // Reached only if the hostile record rendered.
            ADD_FAILURE() << "rendered";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Watermark \"Hostile\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        // After each refusal the same state still draws a normal watermark.
        EXPECT_FALSE(RenderMark(s, TextMark("Fine"), 400, 300).bitmap.Empty());
    }
}

// The limit holds for an image's watermarks together: each of these is allowed alone (and two of
// them together), three are refused before any is drawn, naming the heaviest.
TEST(MarksLimits, WatermarksTogetherShareOneLimit) {
    MarksList list;
    for (const char* name : {"Soft A", "Soft B", "Soft C"}) {
        Marks m = TextMark("ab");
        m.Name = name;
        m.Font.sizePoints = 8;
        m.Shadow = true;
        // A shadow radius of 2500 on a tiny 8-point text makes the blur work large while the layer
        // stays within the size limits.
        m.ShadowRadius = 2500;
        list.push_back(m);
    }
    list[1].ShadowRadius = 2501;  // the heaviest
    RenderState s;
    for (const Marks& m : list) {
        const double work = PlanMark(s, m, 1000, 750);
        // Each alone is between a third and a half of the limit, so two of them fit together and
        // three do not.
        EXPECT_GT(work, kMaxRenderWork / 3);
        EXPECT_LT(work, kMaxRenderWork / 2);
    }
    EXPECT_NO_THROW(CheckMarksWork(s, MarksList(list.begin(), list.begin() + 2), 1000, 750));
    try {
        // All three fail the check together, before any is drawn. The message names Soft B, whose
        // radius of 2501 makes it the heaviest.
        CheckMarksWork(s, list, 1000, 750);
        ADD_FAILURE() << "allowed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("together"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"Soft B\""), std::string::npos) << e.what();
    }
    // Empty text plans zero work, so it adds nothing to the shared limit.
    EXPECT_EQ(PlanMark(s, TextMark(""), 1000, 750), 0);  // nothing to draw
}
