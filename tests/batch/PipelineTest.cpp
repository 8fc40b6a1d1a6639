#include <gtest/gtest.h>

#include <filesystem>

#include "batch/Pipeline.h"
#include "batch/Runner.h"
#include "codecs/Codecs.h"
#include "base/Error.h"

using namespace velmora;
using namespace velmora::batch;
namespace fs = std::filesystem;

TEST(BatchSize, SizeModesUseTheFloatAspectRatio) {
    struct Case {
        int w, h;
        SizeMode mode;
        int value;
        int expectW, expectH;
    } cases[] = {
        {1024, 768, SizeMode::Width, 800, 800, 599},   {1024, 768, SizeMode::Height, 600, 800, 600},
        {1024, 768, SizeMode::Percent, 50, 512, 384},  {1024, 768, SizeMode::Percent, 33, 337, 253},
        {1920, 1080, SizeMode::Width, 800, 800, 449},  {3000, 2000, SizeMode::Width, 800, 800, 533},
        {1000, 1000, SizeMode::Width, 640, 640, 640},  {1024, 768, SizeMode::Percent, 0, 0, 0},
        {50, 40, SizeMode::Percent, 1, 0, 0},          {640, 480, SizeMode::Percent, -50, -320, -240},
    };
    for (const Case& c : cases) {
        RunSettings s;
        s.sizeMode = c.mode;
        s.percent = s.width = s.height = c.value;
        EXPECT_EQ(NewSize(c.w, c.h, s), std::make_pair(c.expectW, c.expectH))
            << c.w << "x" << c.h << " mode " << int(c.mode) << " value " << c.value;
    }
}

TEST(BatchNames, OutputPathKeepsTheNameOrTakesTheBaseName) {
    EXPECT_EQ(BaseName("holiday.2012.png"), "holiday");
    EXPECT_EQ(BaseName("noext"), "noext");
    EXPECT_EQ(OutputPath("/r/out/", "/s/holiday.2012.png", "jpg"), fs::path("/r/out/holiday.jpg"));
    EXPECT_EQ(OutputPath("/r/out/", "/s/photo.JPG", "source"), fs::path("/r/out/photo.JPG"));
    EXPECT_EQ(OutputPath("/r/out/", "/s/a.b.c.png", "source"), fs::path("/r/out/a.b.c.png"));
    // A result folder typed without a trailing separator is still a folder, not a name prefix.
    EXPECT_EQ(OutputPath("/r/out", "/s/a.jpg", "source"), fs::path("/r/out/a.jpg"));
}

// The run offers its output formats by name; each must be one the codecs declare they write.
TEST(BatchNames, EveryOutputFormatIsWritable) {
    for (std::string_view format : kOutputFormats) {
        EXPECT_TRUE(IsOutputFormat(format)) << format;
        EXPECT_TRUE(IsWritableExtension(format)) << format;
    }
    EXPECT_TRUE(IsOutputFormat("source"));
    EXPECT_FALSE(IsOutputFormat("jp2"));
}

namespace {
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("velmora_batch_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

class NoMarks final : public LayerRenderer {
public:
    std::size_t Count() const override { return 0; }
    Layer Render(std::size_t, int, int) override { return {}; }
};

// A red square with a half-transparent blue layer reaching past the right edge.
class OneMark final : public LayerRenderer {
public:
    std::size_t Count() const override { return 1; }
    Layer Render(std::size_t, int w, int) override {
        Layer layer{Bitmap(4, 2, MakeColor(0, 0, 255)), w - 2, 0, 128};
        return layer;
    }
};
}  // namespace

TEST(BatchPipeline, StampsMergesResizesAndSaves) {
    TempDir dir;
    SaveImageFile(Bitmap(8, 6, MakeColor(255, 0, 0)), dir.path / "src.png");
    OneMark mark;
    RunSettings s;
    fs::create_directories(dir.path / "out");  // the caller makes sure the result folder exists
    fs::path saved = ProcessImage(mark, dir.path / "src.png", dir.path / "out", s);
    EXPECT_EQ(saved, dir.path / "out" / "src.png");
    Bitmap result = LoadBitmap(saved);
    // The layer reaching 2 pixels past the right edge enlarges the merged image to 10 x 6, whose
    // uncovered corner is transparent; the resize then brings it to the size the source gives.
    ASSERT_EQ(result.Width(), 8);
    ASSERT_EQ(result.Height(), 6);
    ASSERT_TRUE(result.HasAlpha());
    EXPECT_EQ(result.Pixel(0, 0), MakeColor(255, 0, 0));
    EXPECT_EQ(result.Alpha(0, 5), 255);
    EXPECT_LT(result.Alpha(7, 5), 100);  // mostly the uncovered corner
    EXPECT_GT(BlueOf(result.Pixel(7, 0)), 100);  // the blue layer, squeezed in
}

