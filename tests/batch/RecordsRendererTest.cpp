#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "batch/RecordsRenderer.h"
#include "batch/Pipeline.h"
#include "codecs/Codecs.h"
#include "base/Error.h"

using namespace velmora;
using namespace velmora::batch;
namespace fs = std::filesystem;

namespace {

constexpr Color kPhoto = MakeColor(200, 30, 30), kBox = MakeColor(255, 255, 0), kInk = MakeColor(0, 0, 128);

struct Folder {
    fs::path path = fs::temp_directory_path() / ("velmora_marks_renderer_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path / "out"); }
    ~Folder() { fs::remove_all(path); }
};

marks::Marks Box(const std::string& position, int ox, int oy, int angle = 0) {
    marks::Marks m;
    m.TextString = "Velmora watermark";
    m.Font.sizePoints = 20;
    m.Font.color = kInk;
    m.BrushColor = kBox;
    m.Background = true;  // an opaque box: every pixel it covers shows
    m.Position = position;
    m.OffsetX = ox;
    m.OffsetY = oy;
    m.Angle = angle;
    return m;
}

}  // namespace

// A watermark reaching past the photo (a negative offset, a turned box at a corner, an offset far
// beyond any size) is cut to the photo: the result keeps the photo's size, its own pixels where
// no watermark lies, and the visible part of the mark where one does.
TEST(BatchRecordsRenderer, LayersAreCutToThePhoto) {
    struct Case {
        marks::Marks mark;
        bool visible;
    };
    const Case cases[] = {
        {Box("LeftUp", -50, 0), true},
        {Box("LeftUp", -50, -5), true},
        {Box("RightDown", -30, -10, 45), true},
        {Box("LeftUp", 2'000'000'000, 0), false},
        {Box("LeftUp", -2'000'000'000, -2'000'000'000), false},
    };
    Folder dir;
    const Bitmap photo(160, 120, kPhoto);
    SaveImageFile(photo, dir.path / "photo.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mark.Position << " " << c.mark.OffsetX << "," << c.mark.OffsetY
                                        << " angle " << c.mark.Angle);
        const marks::MarksList list{c.mark};
        RecordsRenderer renderer(list);
        const Layer layer = renderer.Render(0, 160, 120);
        if (!c.visible) {
            EXPECT_TRUE(layer.bitmap.Empty());
        } else {
            ASSERT_FALSE(layer.bitmap.Empty());
            EXPECT_GE(layer.x, 0);
            EXPECT_GE(layer.y, 0);
            EXPECT_LE(layer.x + layer.bitmap.Width(), 160);
            EXPECT_LE(layer.y + layer.bitmap.Height(), 120);
        }

        RecordsRenderer fresh(list);
        const Bitmap result =
            LoadBitmap(ProcessImage(fresh, dir.path / "photo.png", dir.path / "out", RunSettings{}));
        ASSERT_EQ(result.Width(), 160);
        ASSERT_EQ(result.Height(), 120);
        // Outside the mark the photo's own pixels, exactly (no squeeze, no band); inside it the
        // mark's opaque pixels. Half-covered edge pixels of the turned box are blends.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const int lx = x - layer.x, ly = y - layer.y;
                const bool inLayer = !layer.bitmap.Empty() && lx >= 0 && ly >= 0 &&
                                     lx < layer.bitmap.Width() && ly < layer.bitmap.Height();
                const int alpha = inLayer ? layer.bitmap.Alpha(lx, ly) : 0;
                if (alpha == 0) {
                    ASSERT_EQ(result.Pixel(x, y), kPhoto) << x << "," << y;
                } else if (alpha == 255) {
                    ASSERT_EQ(result.Pixel(x, y), layer.bitmap.Pixel(lx, ly)) << x << "," << y;
                }
            }
    }
}

// An image whose watermarks together are over the work limit fails at its first watermark, before
// any is drawn.
TEST(BatchRecordsRenderer, WatermarksOverTheLimitTogetherFailTheImage) {
    marks::MarksList list;
    for (int i = 0; i < 3; ++i) {
        marks::Marks m = Box("LeftUp", 10, 10);
        m.TextString = "ab";
        m.Font.sizePoints = 8;
        m.Shadow = true;
        m.ShadowRadius = 2500;
        list.push_back(m);
    }
    RecordsRenderer renderer(list);
    EXPECT_THROW(renderer.Render(0, 1000, 750), Error);
    list.resize(1);
    list[0].Shadow = false;
    RecordsRenderer one(list);
    EXPECT_NO_THROW(one.Render(0, 1000, 750));
}
