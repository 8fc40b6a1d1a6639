#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "base/Version.h"
#include "codecs/Codecs.h"
#include "base/Error.h"
#include "marks/Editor.h"
#include "marks/Opacity.h"
#include "marks/PictureStore.h"
#include "marks/Render.h"

using namespace velmora;
using namespace velmora::marks;

TEST(MarksOpacity, PercentToStoredAndBackKeepsTheProgramsRounding) {
    struct Case { int percent, stored, shown; };
    for (Case c : {Case{100, 255, 100}, {50, 127, 49}, {20, 51, 20}, {1, 2, 0}, {0, 0, 0}}) {
        const float opacity = OpacityFromPercent(c.percent);
        EXPECT_EQ(StoredOpacity(opacity), c.stored) << c.percent;
        EXPECT_EQ(PercentFromOpacity(c.stored), c.shown) << c.percent;
    }
    EXPECT_EQ(OpacityFromPercent(50), 127.5f);
    // Out-of-range values from a hand-edited file never overflow and give a valid layer opacity.
    EXPECT_EQ(LayerOpacity(1e12f), 255);
    EXPECT_EQ(LayerOpacity(-3.0f), 0);
    EXPECT_EQ(StoredOpacity(1e12f), INT32_MAX);
}

TEST(MarksEditor, OkAfterLoadKeepsStoredOpacityAndPicture) {
    EditorState state;
    MarksList list(1);
    list[0].FontOpacity = 127;
    list[0].Type = "text";
    list[0].Picture = "/somewhere/kept.png";
    state.Mode = "Edit";
    LoadMark(state, list[0]);
    EXPECT_EQ(state.controls.TrackBarOpacity, 49);
    const Marks before = list[0];
    ButtonOkClick(state, list, 0);
    EXPECT_EQ(list[0].FontOpacity, 127);
    EXPECT_EQ(list[0].Picture, "/somewhere/kept.png");
    // A load and an OK without changes alter nothing but the two file-only values, which the
    // editor never loads (0 before the first watermark is added).
    Marks expected = before;
    expected.ShadowOffset = 0;
    expected.ShadowAngle = 0;
    EXPECT_EQ(list[0], expected);
}

TEST(MarksEditor, NewWatermarkDefaults) {
    EditorState state;
    state.render.FlipH = true;  // left by the previous watermark
    state.render.Angle = 90;
    state.render.FontColor = MakeColor(1, 2, 3);
    state.controls.TrackBarOpacity = 50;
    SetNewWatermarkDefaults(state, 2);
    EXPECT_EQ(state.controls.EditMarkName, "Text 3");
    EXPECT_EQ(state.controls.EditText, velmora::kProgramTitle);
    EXPECT_TRUE(state.render.FlipH);  // mirroring carries over, rotation does not
    EXPECT_EQ(state.render.Angle, 0);
    EXPECT_EQ(state.controls.FontDialog.height, -19);
    EXPECT_EQ(state.render.FontColor, MakeColor(1, 2, 3));
    EXPECT_EQ(state.render.Opacity, 127.5f);
    EXPECT_EQ(state.render.LayerPosX, 10);
    EXPECT_EQ(state.ShadowOffset, 1);
    SetWatermarkType(state, 1, 2);
    EXPECT_EQ(state.controls.EditMarkName, "Image 3");

    MarksList list;
    Marks& added = ButtonOkClick(state, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(added.Font.sizePoints, 14);
    EXPECT_EQ(added.FontOpacity, 127);
    EXPECT_EQ(added.AutoFitSize, 0);
    EXPECT_EQ(added.BrushColor, kWhite);
    EXPECT_EQ(added.BrushStyle, 1);
    EXPECT_EQ(added.VolumeAngle, 45);
}

// The editor renders through its controls, the preview and the workers straight from the record
// into a renderer state of their own: the same layer either way.
TEST(MarksEditor, EditorAndRecordRenderTheSameLayer) {
    const auto mark = [](auto change) {
        Marks m;
        m.TextString = "Velmora jf";
        m.Font.color = MakeColor(200, 0, 0);
        change(m);
        return m;
    };
    const Marks cases[] = {
        mark([](Marks&) {}),
        mark([](Marks& m) {
            m.Font.bold = m.Font.italic = true, m.Position = "RightDown", m.Outline = true;
        }),
        mark([](Marks& m) { m.PositionType = 1, m.TileSpaceX = -4, m.Volume = true, m.VolumeAngle = 400; }),
        mark([](Marks& m) { m.AutoFitSize = 1, m.Shadow = true, m.ShadowRadius = 5, m.ShadowOffsetX = -4; }),
        mark([](Marks& m) { m.Angle = 33, m.FlipH = true, m.Background = true, m.FontOpacity = 127; }),
        mark([](Marks& m) { m.Type = "neither", m.Position = "Center"; }),
        mark([](Marks& m) {
            m.Type = "image", m.Picture = std::string(VELMORA_BIN_DIR) + "/library/logo.png";
        }),
    };
    for (const Marks& m : cases) {
        SCOPED_TRACE(testing::Message() << m.Type << " " << m.Position << " " << m.PositionType);
        RenderState record;
        const Layer expected = RenderMark(record, m, 500, 400);
        EditorState editor;
        editor.Mode = "Edit";
        editor.render.ImageWidth = 500;
        editor.render.ImageHeight = 400;
        LoadMark(editor, m);
        RenderLayer(editor);
        const Layer& drawn = editor.render.CurrentLayer;
        EXPECT_EQ(drawn.bitmap, expected.bitmap);
        EXPECT_EQ(drawn.x, expected.x);
        EXPECT_EQ(drawn.y, expected.y);
        EXPECT_EQ(drawn.opacity, expected.opacity);
    }
}

TEST(MarksEditor, NonNumericBoxStopsTheDefaults) {
    EditorState state;
    state.controls.EditHSpace = "ten";
    EXPECT_THROW(SetNewWatermarkDefaults(state, 0), Error);
    EXPECT_EQ(state.render.OffsetX, 10);  // set before the failing box
}

// The workers of a run hold one decode of each picture between them: states loading the same file
// on several threads share one read-only bitmap (the process-wide store by default); a file
// changed since is decoded anew for whoever loads it next, while the others keep theirs.
TEST(MarksPictures, OneDecodeSharedBetweenStates) {
    test::TempDir dir;
    const std::string path = (dir / "logo.png").string();
    SaveImageFile(Bitmap(30, 20, MakeColor(1, 2, 3)), path);
    Marks picture;
    picture.Type = "image";
    picture.Picture = path;

    PictureStore store;
    std::vector<std::unique_ptr<RenderState>> states;
    for (int i = 0; i < 4; ++i) states.push_back(std::make_unique<RenderState>(store));
    {
        std::vector<std::jthread> workers;
        for (auto& s : states) workers.emplace_back([&] { LoadMark(*s, picture); });
    }
    for (const auto& s : states) {
        EXPECT_EQ(s->PictureView.bitmap.get(), states[0]->PictureView.bitmap.get());
        EXPECT_EQ(s->PictureView.Picture().Width(), 30);
    }

    RenderState first, second;  // the shared store
    LoadMark(first, picture);
    LoadMark(second, picture);
    EXPECT_EQ(first.PictureView.bitmap.get(), second.PictureView.bitmap.get());

    SaveImageFile(Bitmap(12, 8, MakeColor(4, 5, 6)), path);
    LoadMark(*states[0], picture);
    EXPECT_EQ(states[0]->PictureView.Picture().Width(), 12);
    EXPECT_EQ(states[1]->PictureView.Picture().Width(), 30);
    LoadMark(*states[1], picture);
    EXPECT_EQ(states[1]->PictureView.bitmap.get(), states[0]->PictureView.bitmap.get());

    // A picture that cannot be read fails, naming it, and leaves the one shown before.
    picture.Picture = (dir / "missing.png").string();
    EXPECT_THROW(LoadMark(*states[0], picture), Error);
    EXPECT_EQ(states[0]->PictureView.Picture().Width(), 12);
}
