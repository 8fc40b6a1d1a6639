#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "codecs/Codecs.h"
#include "ini/Error.h"
#include "marks/Editor.h"
#include "marks/Opacity.h"
#include "marks/PictureStore.h"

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
    EXPECT_EQ(state.TrackBarOpacity, 49);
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
    state.FlipH = true;  // left by the previous watermark
    state.Angle = 90;
    state.FontColor = MakeColor(1, 2, 3);
    state.TrackBarOpacity = 50;
    SetNewWatermarkDefaults(state, 2);
    EXPECT_EQ(state.EditMarkName, "Text 3");
    EXPECT_EQ(state.EditText, "Velmora 1.52");
    EXPECT_TRUE(state.FlipH);  // mirroring carries over, rotation does not
    EXPECT_EQ(state.Angle, 0);
    EXPECT_EQ(state.FontDialog.height, -19);
    EXPECT_EQ(state.FontColor, MakeColor(1, 2, 3));
    EXPECT_EQ(state.Opacity, 127.5f);
    EXPECT_EQ(state.LayerPosX, 10);
    EXPECT_EQ(state.ShadowOffset, 1);
    SetWatermarkType(state, 1, 2);
    EXPECT_EQ(state.EditMarkName, "Image 3");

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

TEST(MarksEditor, NonNumericBoxStopsTheDefaults) {
    EditorState state;
    state.EditHSpace = "ten";
    EXPECT_THROW(SetNewWatermarkDefaults(state, 0), Error);
    EXPECT_EQ(state.OffsetX, 10);  // set before the failing box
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
    std::vector<std::unique_ptr<EditorState>> states;
    for (int i = 0; i < 4; ++i) states.push_back(std::make_unique<EditorState>(store));
    {
        std::vector<std::jthread> workers;
        for (auto& s : states) workers.emplace_back([&] { LoadMark(*s, picture); });
    }
    for (const auto& s : states) {
        EXPECT_EQ(s->PictureView.bitmap.get(), states[0]->PictureView.bitmap.get());
        EXPECT_EQ(s->PictureView.Picture().Width(), 30);
    }

    EditorState first, second;  // the shared store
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
