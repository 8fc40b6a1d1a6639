// The decode for a small view: a JPEG comes at the smallest 1/8 step that still fills the view,
// with the whole image's size beside it; other formats come whole.
#include "TestImages.h"
#include "imaging/Resample.h"

namespace velmora::test {
namespace {

// Smooth enough that a reduced decode and a shrunk full decode agree closely.
Bitmap Gradient(int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, MakeColor(x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height)));
    return b;
}

TEST(ScaledDecode, JpegTakesTheSmallestEighthThatFillsTheView) {
    TempDir dir;
    const Bitmap photo = Gradient(800, 600);
    SaveImageFile(photo, dir / "photo.jpg");
    const Bitmap full = LoadBitmap(dir / "photo.jpg");
    struct Case {
        int viewWidth, viewHeight, width, height;
    };
    const Case cases[] = {
        {233, 201, 300, 225},  // fit 0.29: 3/8
        {100, 100, 100, 75},   // fit 0.125: exactly 1/8
        {101, 100, 200, 150},  // just above 1/8: 2/8
        {800, 600, 800, 600},  // its own size
        {4000, 3000, 800, 600},  // never enlarged
        {0, 0, 800, 600},      // no view: whole
    };
    for (const Case& c : cases) {
        const ImageForView loaded = LoadImageForSize(dir / "photo.jpg", c.viewWidth, c.viewHeight);
        const std::string what = std::to_string(c.viewWidth) + " x " + std::to_string(c.viewHeight);
        EXPECT_EQ(loaded.width, 800) << what;
        EXPECT_EQ(loaded.height, 600) << what;
        EXPECT_EQ(loaded.image.metadata.format, "jpeg") << what;
        ASSERT_EQ(loaded.image.bitmap.Width(), c.width) << what;
        ASSERT_EQ(loaded.image.bitmap.Height(), c.height) << what;
        EXPECT_LE(MaxDifference(Resampled(full, c.width, c.height), loaded.image.bitmap), 6) << what;
    }
}

TEST(ScaledDecode, TurnedJpegReportsItsUprightSize) {
    TempDir dir;
    ImageMetadata meta;
    meta.format = "jpeg";
    meta.exif = ExifWithOrientation(6);  // stored 800 x 600, seen 600 x 800
    SaveOptions options;
    options.metadata = &meta;
    SaveImageFile(Gradient(800, 600), dir / "turned.jpg", options);
    const Bitmap full = LoadBitmap(dir / "turned.jpg");
    // Fit min(233 / 600, 201 / 800) = 0.251: 3/8 of the upright size.
    const ImageForView loaded = LoadImageForSize(dir / "turned.jpg", 233, 201);
    EXPECT_EQ(loaded.width, 600);
    EXPECT_EQ(loaded.height, 800);
    ASSERT_EQ(loaded.image.bitmap.Width(), 225);
    ASSERT_EQ(loaded.image.bitmap.Height(), 300);
    EXPECT_LE(MaxDifference(Resampled(full, 225, 300), loaded.image.bitmap), 6);
}

TEST(ScaledDecode, OtherFormatsComeWholeAndErrorsNameTheFile) {
    TempDir dir;
    SaveImageFile(Gradient(640, 480), dir / "photo.png");
    const ImageForView loaded = LoadImageForSize(dir / "photo.png", 100, 100);
    EXPECT_EQ(loaded.width, 640);
    EXPECT_EQ(loaded.height, 480);
    EXPECT_EQ(loaded.image.bitmap, Gradient(640, 480));

    WriteBytes(dir / "cut.jpg", std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16});
    try {
        LoadImageForSize(dir / "cut.jpg", 100, 100);
        FAIL() << "a cut JPEG loaded";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("cut.jpg"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace velmora::test
