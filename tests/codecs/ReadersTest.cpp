// Each reader's harder cases, from fixtures written by another program (make-fixtures.sh) and from
// small files built here byte by byte.
#include <cstring>

#include "TestImages.h"
#include "base/Error.h"

namespace velmora::test {
namespace {

struct FixtureCase {
    const char* file;
    int colors;       // pattern colours; 0 = the 32 x 16 blocks
    AlphaKind alpha;
    int tolerance;
    bool flippedVertically = false;  // stored upside down, with an orientation tag saying so
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class ReaderFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ReaderFixture, DecodesToTheSourcePixels) {
    const FixtureCase& c = GetParam();
    Bitmap expected = c.colors ? Pattern(c.colors, c.alpha) : Blocks();
    if (c.flippedVertically) {
        Bitmap flipped = expected;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x) {
                flipped.SetPixel(x, y, expected.Pixel(x, expected.Height() - 1 - y));
                if (expected.HasAlpha()) flipped.SetPixelAlpha(x, y, expected.Alpha(x, expected.Height() - 1 - y));
            }
        expected = flipped;
    }
    LoadedImage loaded = LoadImageFile(Fixture(c.file));
    if (c.alpha == AlphaKind::None) EXPECT_FALSE(loaded.bitmap.HasAlpha());
    else EXPECT_TRUE(loaded.bitmap.HasAlpha());
    EXPECT_LE(MaxDifference(expected, loaded.bitmap), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderFixture,
    ::testing::Values(
        FixtureCase{"bmp-1bit.bmp", 2, AlphaKind::None, 0}, FixtureCase{"bmp-4bit.bmp", 6, AlphaKind::None, 0},
        FixtureCase{"bmp-rle8.bmp", 6, AlphaKind::None, 0},
        // 5-6-5 bits cannot hold every 8-bit value: the error is the rounding of the fields.
        FixtureCase{"bmp-16bit-565.bmp", 6, AlphaKind::None, 4},
        FixtureCase{"bmp-32bit-alpha.bmp", 6, AlphaKind::Full, 0},
        FixtureCase{"tga-24bit-bottom-up.tga", 6, AlphaKind::None, 0},
        FixtureCase{"tga-32bit-alpha.tga", 6, AlphaKind::Full, 0}, FixtureCase{"tga-32bit-rle.tga", 6, AlphaKind::Full, 0},
        FixtureCase{"tga-colormapped.tga", 6, AlphaKind::None, 0},
        FixtureCase{"tga-colormapped-rle.tga", 6, AlphaKind::None, 0},
        FixtureCase{"png-palette-trns.png", 6, AlphaKind::Binary, 0},
        FixtureCase{"png-16bit-rgba.png", 6, AlphaKind::Full, 0}, FixtureCase{"png-interlaced.png", 6, AlphaKind::None, 0},
        FixtureCase{"png-grey-1bit.png", 2, AlphaKind::None, 255},  // checked exactly below
        FixtureCase{"gif-transparent.gif", 6, AlphaKind::Binary, 0},
        FixtureCase{"gif-interlaced.gif", 6, AlphaKind::None, 0},
        FixtureCase{"gif-local-palette.gif", 6, AlphaKind::None, 0},
        FixtureCase{"tiff-strips-lzw.tif", 6, AlphaKind::None, 0},
        // The writer stored the rows as given and tagged them bottom-left: shown upside down.
        FixtureCase{"tiff-orientation-bottom-left.tif", 6, AlphaKind::None, 0, true},
        FixtureCase{"tiff-tiles-alpha.tif", 6, AlphaKind::Full, 0}, FixtureCase{"tiff-planar.tif", 6, AlphaKind::None, 0},
        FixtureCase{"tiff-16bit.tif", 6, AlphaKind::None, 0}, FixtureCase{"tiff-palette.tif", 6, AlphaKind::None, 0},
        FixtureCase{"tiff-jpeg.tif", 0, AlphaKind::None, 8}, FixtureCase{"jpeg-progressive.jpg", 0, AlphaKind::None, 6},
        FixtureCase{"jpeg-cmyk.jpg", 0, AlphaKind::None, 8}, FixtureCase{"jp2-lossless.jp2", 6, AlphaKind::None, 0},
        FixtureCase{"jp2-codestream.j2k", 6, AlphaKind::None, 0}),
    [](const auto& testInfo) {
        std::string name = testInfo.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Readers, GreyscaleJpegAndBilevelPngExpandToRgb) {
    Bitmap grey = LoadBitmap(Fixture("jpeg-grey.jpg"));
    ASSERT_EQ(grey.Width(), 32);
    for (int y : {3, 12})
        for (int x : {4, 20}) {
            Color c = grey.Pixel(x, y);
            EXPECT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
        }
    // colors2 is red/green; the bilevel file holds them as black and white by brightness.
    Bitmap bilevel = LoadBitmap(Fixture("png-grey-1bit.png"));
    EXPECT_EQ(bilevel.Pixel(0, 0), bilevel.Pixel(2, 0));
    EXPECT_NE(bilevel.Pixel(0, 0), bilevel.Pixel(1, 0));
    for (Color c : {bilevel.Pixel(0, 0), bilevel.Pixel(1, 0)}) EXPECT_TRUE(c == kBlack || c == kWhite);
}

// Our own 24-bit BMP turned into a top-down one: height negated, rows reversed.
TEST(Readers, BmpTopDownAndRle4) {
    Bitmap pattern = Pattern(6);
    auto bytes = EncodeImage(pattern, "bmp");
    std::int32_t height;
    std::memcpy(&height, &bytes[22], 4);
    height = -height;
    std::memcpy(&bytes[22], &height, 4);
    std::size_t rowBytes = 24, offset = 54;
    for (int y = 0; y < 2; ++y)
        std::swap_ranges(bytes.begin() + std::ptrdiff_t(offset + rowBytes * std::size_t(y)),
                         bytes.begin() + std::ptrdiff_t(offset + rowBytes * std::size_t(y + 1)),
                         bytes.begin() + std::ptrdiff_t(offset + rowBytes * std::size_t(4 - y)));
    EXPECT_EQ(MaxDifference(pattern, Load(bytes, "top-down.bmp").bitmap), 0);

    // 4 x 2, RLE4: bottom row "run of 4 alternating 1,2", top row "absolute 3,0,3" then a skip.
    std::vector<std::uint8_t> rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // offset patched below
                                     40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // black, red, green, blue
    rle[10] = std::uint8_t(rle.size());
    for (std::uint8_t v : {4, 0x12, 0, 0, 0, 3, 0x30, 0x30, 0, 1}) rle.push_back(v);
    Bitmap b = Load(rle, "rle4.bmp").bitmap;
    ASSERT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Pixel(0, 1), MakeColor(255, 0, 0));
    EXPECT_EQ(b.Pixel(1, 1), MakeColor(0, 255, 0));
    EXPECT_EQ(b.Pixel(3, 1), MakeColor(0, 255, 0));
    EXPECT_EQ(b.Pixel(0, 0), MakeColor(0, 0, 255));
    EXPECT_EQ(b.Pixel(1, 0), MakeColor(0, 0, 0));
    EXPECT_EQ(b.Alpha(2, 0), 255);
    EXPECT_EQ(b.Alpha(3, 0), 0) << "a pixel the stream skips stays transparent";
    EXPECT_EQ(b.Pixel(3, 0), kBlack) << "and black, not what the memory held";
}

// TGA origin bits: our writer stores top-down; flipping the bits and the data must give the same image.
TEST(Readers, TgaEveryOrigin) {
    Bitmap pattern = Pattern(6);
    auto topLeft = EncodeImage(pattern, "tga");
    for (int origin = 0; origin < 4; ++origin) {
        bool right = origin & 1, top = origin & 2;
        auto bytes = topLeft;
        bytes[17] = std::uint8_t((bytes[17] & 0x0F) | (right ? 0x10 : 0) | (top ? 0x20 : 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                int sy = top ? y : 4 - y, sx = right ? 6 - x : x;
                std::memcpy(&bytes[18 + 3 * std::size_t(y * 7 + x)], &topLeft[18 + 3 * std::size_t(sy * 7 + sx)], 3);
            }
        EXPECT_EQ(MaxDifference(pattern, Load(bytes, "o.tga").bitmap), 0) << "origin " << origin;
    }
}

// Alpha that the usual readers lose: a colour map's alpha in a colour-mapped TGA (the descriptor
// declares none, the index having no alpha bits), and 16-bit TIFF samples, chunky or planar, whose
// nearly transparent pixels keep their exact colour (2 of 255: premultiplied at 8 bits they would
// come back wrong).
TEST(Readers, PaletteAlphaAndSixteenBitAlphaKeepTheirColours) {
    static constexpr std::uint8_t kMapAlpha[6] = {255, 128, 0, 255, 2, 200};
    Bitmap tga = Pattern(6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) tga.SetPixelAlpha(x, y, kMapAlpha[(x + 2 * y) % 6]);
    Bitmap tiff = Pattern(6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            tiff.SetPixelAlpha(x, y, std::uint8_t((x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 2 : 255));
    for (const auto& [file, expected] : {std::pair{"tga-colormapped-alpha.tga", tga}, {"tiff-16bit-rgba.tif", tiff},
                                         {"tiff-16bit-rgba-planar.tif", tiff}}) {
        Bitmap b = LoadBitmap(Fixture(file));
        EXPECT_TRUE(b.HasAlpha()) << file;
        EXPECT_EQ(MaxDifference(expected, b), 0) << file;
    }
}

// A strip whose data ends early reads without an error from libtiff: what is missing is black,
// never what the memory held before.
TEST(Readers, ShortTiffStripLeavesBlackNotOldMemory) {
    Bitmap b = LoadBitmap(Fixture("tiff-short-deflate.tif"));
    ASSERT_EQ(b.Height(), 5);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(b.Pixel(x, 4), kBlack) << x;
}

// Only the first frame or page is read; the file's count comes back and, through the note
// handler, one note per file however often it is loaded.
std::vector<std::string> g_notes;
TEST(Readers, FirstOfManyFramesIsKeptWithOneNote) {
    g_notes.clear();
    SetImageNoteHandler([](const std::string& note) { g_notes.push_back(note); });
    struct Restore {
        ~Restore() { SetImageNoteHandler(nullptr); }
    } restore;
    struct Case {
        const char* file;
        int frames;
    } cases[] = {{"gif-3-frames.gif", 3}, {"tiff-2-pages.tif", 2}, {"gif-interlaced.gif", 1}, {"tiff-palette.tif", 1}};
    for (const Case& c : cases) {
        for (int again = 0; again < 2; ++again) {
            LoadedImage loaded = LoadImageFile(Fixture(c.file));
            EXPECT_EQ(loaded.frames, c.frames) << c.file;
            EXPECT_EQ(MaxDifference(Pattern(6), loaded.bitmap), 0) << c.file;
        }
    }
    EXPECT_EQ(g_notes, (std::vector<std::string>{
                           "note " + Fixture("gif-3-frames.gif").string() + ": first of 3 frames kept",
                           "note " + Fixture("tiff-2-pages.tif").string() + ": first of 2 frames kept"}));
}

TEST(Readers, PnmAllSixKinds) {
    // 3 x 2: one white, one black, one mid grey (or red) per row.
    struct Case {
        std::string data;
        Color first, second;
    } cases[] = {
        {"P1\n# comment\n3 2\n0 1 0\n101", kWhite, kBlack},
        {"P1 3 2 010101", kWhite, kBlack},  // digits need no separators
        {"P2 3 2 4\n4 0 2 0 4 2", kWhite, kBlack},
        {"P3 3 2 255 255 0 0  0 0 0  9 9 9  1 2 3 4 5 6 7 8 9", MakeColor(255, 0, 0), kBlack},
        {std::string("P4\n3 2\n") + char(0x40) + char(0xA0), kWhite, kBlack},
        {std::string("P5 3 2 255\n") + std::string("\xFF\x00\x80\x00\xFF\x80", 6), kWhite, kBlack},
        {std::string("P6 3 2 255\n") + std::string("\xFF\x00\x00\x00\x00\x00", 6) + std::string(12, '\x10'),
         MakeColor(255, 0, 0), kBlack},
        {std::string("P5 3 2 65535\n") + std::string("\xFF\xFF\x00\x00\x80\x00", 6) + std::string(6, '\0'), kWhite, kBlack},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.data.begin(), c.data.end());
        Bitmap b = Load(bytes, "x.pnm").bitmap;
        ASSERT_EQ(b.Width(), 3) << c.data;
        ASSERT_EQ(b.Height(), 2) << c.data;
        EXPECT_EQ(b.Pixel(0, 0), c.first) << c.data;
        EXPECT_EQ(b.Pixel(1, 0), c.second) << c.data;
    }
    auto mid = Load(std::vector<std::uint8_t>{'P', '2', ' ', '1', ' ', '1', ' ', '4', ' ', '2'}, "x.pgm").bitmap;
    EXPECT_EQ(mid.Pixel(0, 0), MakeColor(128, 128, 128)) << "samples scale with rounding";
}

}  // namespace
}  // namespace velmora::test
