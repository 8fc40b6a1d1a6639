// Writing every writable format and reading it back; choosing codecs by content and extension.
#include <cstring>
#include <set>

#include "TestImages.h"
#include "base/Error.h"

namespace velmora::test {
namespace {

// One writable format and what writing it and reading it back must preserve.
struct RoundTripCase {
    const char* extension;
    int tolerance;       // 0: lossless
    bool keepsAlpha;     // full 8-bit alpha survives
    bool binaryAlpha;    // only alpha < 128 -> transparent survives (GIF)
};

// Makes gtest print the extension, not raw struct bytes, when a case fails.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.extension; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, PixelsAndAlphaSurvive) {
    const RoundTripCase& c = GetParam();
    // Lossy formats get flat blocks, lossless ones the odd-sized pattern (row padding, palettes).
    Bitmap opaque = c.tolerance ? Blocks() : Pattern(6);
    auto bytes = EncodeImage(opaque, c.extension);
    LoadedImage back = Load(bytes, std::string("image.") + c.extension);
    EXPECT_FALSE(back.bitmap.HasAlpha()) << "an opaque image loads opaque";
    auto difference = [&](const Bitmap& expected, const Bitmap& actual) {
        return c.tolerance ? MaxBlockDifference(expected, actual) : MaxDifference(expected, actual);
    };
    // Lossy formats are judged by MaxBlockDifference within their tolerance; lossless ones use
    // MaxDifference and must match exactly.
    EXPECT_LE(difference(opaque, back.bitmap), c.tolerance);

    Bitmap withAlpha = c.tolerance ? Blocks() : Pattern(6);
    for (int y = 0; y < withAlpha.Height(); ++y)
        for (int x = 0; x < withAlpha.Width(); ++x) withAlpha.SetPixelAlpha(x, y, PatternAlpha(AlphaKind::Full, x, y));
    back = Load(EncodeImage(withAlpha, c.extension), std::string("image.") + c.extension);
    // Three outcomes: full alpha kept, alpha cut at 128 as GIF does, or alpha dropped with only
    // the colours kept.
    if (c.keepsAlpha) {
        EXPECT_LE(difference(withAlpha, back.bitmap), c.tolerance);
    } else if (c.binaryAlpha) {
        Bitmap expected = withAlpha;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                expected.SetPixelAlpha(x, y, expected.Alpha(x, y) < 128 ? 0 : 255);
        EXPECT_EQ(MaxDifference(expected, back.bitmap), 0);
    } else {
        // For BMP and JPEG the read-back image has no alpha, so it is compared with the colours
        // alone.
        EXPECT_FALSE(back.bitmap.HasAlpha());
        Bitmap colours = withAlpha;
        colours.RemoveAlpha();
        EXPECT_LE(difference(colours, back.bitmap), c.tolerance);
    }
}

// The last argument names each instance by its extension, e.g.
// Writers/RoundTrip.PixelsAndAlphaSurvive/png.
INSTANTIATE_TEST_SUITE_P(Writers, RoundTrip,
                         ::testing::Values(RoundTripCase{"png", 0, true, false}, RoundTripCase{"bmp", 0, false, false},
                                           RoundTripCase{"tga", 0, true, false}, RoundTripCase{"tif", 0, true, false},
                                           RoundTripCase{"gif", 0, false, true}, RoundTripCase{"jpg", 6, false, false},
                                           RoundTripCase{"webp", 8, true, false}),
                         [](const auto& param) { return std::string(param.param.extension); });

TEST(Codecs, JpegQualityIsClampedAndChangesTheFile) {
    Bitmap image = Blocks();
    auto size = [&](int q) {
        SaveOptions o;
        o.jpegQuality = q;
        return EncodeImage(image, "jpg", o).size();
    };
    // Qualities below 1 act as 1 and above 100 act as 100, so the clamped sizes match. A lower
    // quality gives a smaller file.
    EXPECT_EQ(size(-5), size(1));
    EXPECT_EQ(size(1000), size(100));
    EXPECT_LT(size(1), size(100));
}

TEST(Codecs, GifQuantisesManyColoursToOnePalette) {
    // A smooth gradient with far more than 256 colours.
    Bitmap image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.SetPixel(x, y, MakeColor(std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t((x + y) * 2)));
    Bitmap back = Load(EncodeImage(image, "gif"), "g.gif").bitmap;
    std::set<Color> colours;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) colours.insert(back.Pixel(x, y));
    // The result keeps at most 256 distinct colours, and no channel strays more than 20 from the
    // source.
    EXPECT_LE(colours.size(), 256u);
    EXPECT_LE(MaxDifference(image, back), 20);
}

TEST(Codecs, WriterFollowsTheExtensionInAnyCase) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* signature;
    } cases[] = {{"a.JPG", "\xFF\xD8\xFF"}, {"b.Jpeg", "\xFF\xD8\xFF"}, {"c.PNG", "\x89PNG"}, {"d.Gif", "GIF8"},
                 {"e.TIFF", "II*"},         {"f.tif", "II*"},           {"g.BMP", "BM"},     {"h.WebP", "RIFF"}};
    for (const auto& c : cases) {
        SaveImageFile(Pattern(6), dir / c.name);
        auto bytes = ReadBytes(dir / c.name);
        ASSERT_GE(bytes.size(), std::strlen(c.signature)) << c.name;
        EXPECT_EQ(std::memcmp(bytes.data(), c.signature, std::strlen(c.signature)), 0) << c.name;
        // Pattern(6) is 7 pixels wide, so reading the width back confirms a decodable image.
        EXPECT_EQ(LoadBitmap(dir / c.name).Width(), 7) << c.name;
    }
}

TEST(Codecs, UnwritableExtensionIsAClearErrorAndWritesNothing) {
    TempDir dir;
    // Readable-only formats, unknown extensions and a name without an extension all throw, naming
    // the file.
    for (const char* name : {"x.jp2", "x.ppm", "x.txt", "noextension"}) {
        try {
            SaveImageFile(Pattern(6), dir / name);
            ADD_FAILURE() << name << " was written";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(dir / name));
    }
    // No partial or temporary file is left in the folder.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(Codecs, ContentWinsOverExtensionAndExtensionIsTheFallback) {
    auto png = EncodeImage(Pattern(6), "png");
    // The PNG signature decides the format even though the name ends in .jpg.
    EXPECT_EQ(Load(png, "really-a-png.jpg").metadata.format, "png");
    // TGA has no signature: only its extension finds it.
    auto tga = EncodeImage(Pattern(6), "tga");
    EXPECT_EQ(Load(tga, "picture.TGA").metadata.format, "tga");
    // With neither a signature nor a known extension, loading throws.
    EXPECT_THROW(Load(tga, "picture.dat"), Error);
}

TEST(Codecs, RegistryListsReadableAndWritableFormats) {
    std::set<std::string> writable, readable, names;
    std::size_t extensions = 0;
    for (const ImageFormat& f : ImageFormats()) {
        names.insert(f.name);
        for (const auto& ext : f.extensions) {
            ++extensions;
            if (f.canRead) readable.insert(ext);
            if (f.canWrite) writable.insert(ext);
        }
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"BMP", "GIF", "JPEG", "JPEG 2000", "PNG", "PNM", "TGA", "TIFF", "WebP"}));
    // The sizes match only if every format is readable and no extension appears in two formats,
    // because the set drops duplicates.
    EXPECT_EQ(readable.size(), extensions);  // every format readable, no extension claimed twice
    EXPECT_EQ(writable, (std::set<std::string>{"bmp", "jpg", "jpeg", "jpe", "gif", "png", "tga", "tif", "tiff", "webp"}));
    // JPEG 2000 and PNM extensions are readable but never writable.
    for (const char* ext : {"jp2", "j2k", "j2c", "jpc", "pbm", "pgm", "ppm", "pnm"}) {
        EXPECT_TRUE(readable.count(ext)) << ext;
        EXPECT_TRUE(IsReadableExtension(ext)) << ext;
        EXPECT_FALSE(IsWritableExtension(ext)) << ext;
    }
    // The extension check accepts a leading dot or none and ignores case.
    EXPECT_TRUE(IsWritableExtension(".JPG"));
    EXPECT_TRUE(IsWritableExtension("Tiff"));
    EXPECT_FALSE(IsWritableExtension(".doc"));
    EXPECT_FALSE(IsReadableExtension(""));
}

}  // namespace
}  // namespace velmora::test
