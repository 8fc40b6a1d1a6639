// EXIF orientation and the carrying over of EXIF and ICC data.
#include <cstring>

#include "TestImages.h"
#include "codecs/Exif.h"

namespace velmora::test {
namespace {

// What the viewer sees at (x, y) of the upright image, as a position in the stored w x h image.
std::pair<int, int> StoredPosition(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        case 8: return {w - 1 - y, x};
        default: return {x, y};
    }
}

// 24 x 16 in six flat 8 x 8 blocks: every turn and mirror moves some block.
Bitmap SixBlocks() {
    static const Color colors[6] = {MakeColor(220, 30, 30), MakeColor(30, 200, 30),  MakeColor(30, 30, 220),
                                    MakeColor(230, 230, 40), MakeColor(40, 220, 220), MakeColor(220, 40, 220)};
    Bitmap b(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) b.SetPixel(x, y, colors[x / 8 + 3 * (y / 8)]);
    return b;
}

unsigned Orientation(const std::vector<std::uint8_t>& exif, bool bigEndian) {
    return bigEndian ? unsigned(exif[6 + 8 + 2 + 8] << 8 | exif[6 + 8 + 2 + 9]) : unsigned(exif[6 + 8 + 2 + 8] | exif[6 + 8 + 2 + 9] << 8);
}

TEST(Metadata, EveryExifOrientationLoadsUpright) {
    Bitmap stored = SixBlocks();
    for (bool bigEndian : {false, true})
        for (int o = 1; o <= 8; ++o) {
            ImageMetadata meta;
            meta.format = "jpeg";
            meta.exif = ExifWithOrientation(o, bigEndian);
            SaveOptions options;
            options.metadata = &meta;
            LoadedImage loaded = Load(EncodeImage(stored, "jpg", options), "photo.jpg");
            const Bitmap& up = loaded.bitmap;
            bool turned = o >= 5;
            ASSERT_EQ(up.Width(), turned ? 16 : 24) << o;
            ASSERT_EQ(up.Height(), turned ? 24 : 16) << o;
            for (int y = 4; y < up.Height(); y += 8)  // block centres
                for (int x = 4; x < up.Width(); x += 8) {
                    auto [sx, sy] = StoredPosition(o, x, y, 24, 16);
                    Color e = stored.Pixel(sx, sy), a = up.Pixel(x, y);
                    EXPECT_NEAR(RedOf(a), RedOf(e), 8) << "orientation " << o << " at " << x << "," << y;
                    EXPECT_NEAR(GreenOf(a), GreenOf(e), 8) << "orientation " << o << " at " << x << "," << y;
                    EXPECT_NEAR(BlueOf(a), BlueOf(e), 8) << "orientation " << o << " at " << x << "," << y;
                }
            // The kept EXIF says "upright" and no longer links the thumbnail directory.
            ASSERT_EQ(loaded.metadata.exif.size(), meta.exif.size());
            EXPECT_EQ(Orientation(loaded.metadata.exif, bigEndian), 1u);
            EXPECT_EQ(std::vector<std::uint8_t>(loaded.metadata.exif.begin() + 28, loaded.metadata.exif.begin() + 32),
                      std::vector<std::uint8_t>(4, 0));
        }
}

// Little-endian EXIF whose IFD0 holds the orientation (as `orientationType`) and a link to an EXIF
// directory holding PixelXDimension and PixelYDimension (as `sizeType`), as cameras write them.
constexpr std::size_t kPixelXAt = 6 + 38 + 2, kPixelYAt = kPixelXAt + 12;  // entries in the payload
std::vector<std::uint8_t> CameraExif(unsigned orientation, std::uint16_t orientationType, unsigned width,
                                     unsigned height, std::uint16_t sizeType) {
    std::vector<std::uint8_t> t = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](unsigned v) { t.push_back(std::uint8_t(v)), t.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto entry = [&](unsigned tag, std::uint16_t type, unsigned value) {
        u16(tag), u16(type), u32(1);
        if (type == 3) u16(value), u16(0);
        else u32(value);
    };
    u16(2), entry(0x0112, orientationType, orientation), entry(0x8769, 4, 38), u32(0);
    u16(2), entry(0xA002, sizeType, width), entry(0xA003, sizeType, height), u32(0);
    return t;
}

std::pair<unsigned, unsigned> TypeAndValue(const std::vector<std::uint8_t>& exif, std::size_t entry) {
    unsigned type = exif[entry + 2] | exif[entry + 3] << 8;
    unsigned value = exif[entry + 8] | exif[entry + 9] << 8;
    if (type == 4) value |= unsigned(exif[entry + 10] << 16 | exif[entry + 11] << 24);
    return {type, value};
}

// The EXIF block a JPEG file carries, as written.
std::vector<std::uint8_t> ExifOfFile(const std::vector<std::uint8_t>& jpeg) {
    static const std::uint8_t kSig[] = {'E', 'x', 'i', 'f', 0, 0};
    auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(kSig), std::end(kSig));
    return {at, jpeg.end()};
}

// Orientation 6 stored as SHORT or LONG turns the photo and is then cleared; the pixel size, in
// either type, follows the turn and then the size the result is written at.
TEST(Metadata, OrientationShortOrLongAndPixelSizeFollowsTheResult) {
    for (std::uint16_t orientationType : {3, 4})
        for (std::uint16_t sizeType : {3, 4}) {
            ImageMetadata meta;
            meta.format = "jpeg";
            meta.exif = CameraExif(6, orientationType, 24, 16, sizeType);
            SaveOptions options;
            options.metadata = &meta;
            LoadedImage loaded = Load(EncodeImage(SixBlocks(), "jpg", options), "camera.jpg");
            std::string what = "types " + std::to_string(orientationType) + "/" + std::to_string(sizeType);
            EXPECT_EQ(loaded.bitmap.Width(), 16) << what;
            EXPECT_EQ(codecs::ExifOrientation(loaded.metadata.exif), 1) << what;
            EXPECT_EQ(TypeAndValue(loaded.metadata.exif, 6 + 8 + 2).second, 1u) << what;
            EXPECT_EQ(TypeAndValue(loaded.metadata.exif, kPixelXAt), std::make_pair(unsigned(sizeType), 16u)) << what;
            EXPECT_EQ(TypeAndValue(loaded.metadata.exif, kPixelYAt), std::make_pair(unsigned(sizeType), 24u)) << what;

            options.metadata = &loaded.metadata;  // resized for the result
            std::vector<std::uint8_t> written = ExifOfFile(EncodeImage(Bitmap(40, 60), "jpg", options));
            ASSERT_GT(written.size(), kPixelYAt + 12) << what;
            EXPECT_EQ(TypeAndValue(written, kPixelXAt).second, 40u) << what;
            EXPECT_EQ(TypeAndValue(written, kPixelYAt).second, 60u) << what;
        }
    // A size past what SHORT holds is stored as LONG.
    std::vector<std::uint8_t> exif = CameraExif(1, 3, 24, 16, 3);
    codecs::SetExifPixelSize(exif, 70000, 5);
    EXPECT_EQ(TypeAndValue(exif, kPixelXAt), std::make_pair(4u, 70000u));
    EXPECT_EQ(TypeAndValue(exif, kPixelYAt), std::make_pair(3u, 5u));
}

TEST(Metadata, JpegToJpegKeepsExifAndIccWithoutTurningTwice) {
    ImageMetadata meta;
    meta.format = "jpeg";
    meta.exif = ExifWithOrientation(6);
    meta.icc = std::vector<std::uint8_t>(3000, 0x5A);  // opaque to JPEG: any bytes travel
    SaveOptions options;
    options.metadata = &meta;
    LoadedImage first = Load(EncodeImage(SixBlocks(), "jpg", options), "a.jpg");
    ASSERT_EQ(first.bitmap.Width(), 16);
    options.metadata = &first.metadata;
    LoadedImage second = Load(EncodeImage(first.bitmap, "jpg", options), "b.jpg");
    EXPECT_EQ(second.bitmap.Width(), 16) << "orientation 1 written back";
    EXPECT_EQ(second.metadata.exif, first.metadata.exif);
    EXPECT_EQ(second.metadata.icc, meta.icc);
    // EXIF describes a JPEG: it is not written into a JPEG made from another format's metadata.
    ImageMetadata fromPng = first.metadata;
    fromPng.format = "png";
    options.metadata = &fromPng;
    EXPECT_TRUE(Load(EncodeImage(first.bitmap, "jpg", options), "c.jpg").metadata.exif.empty());
}

// A small well-formed RGB display profile: the header, a white point and a private tag of noise
// (libpng ignores profiles whose compressed form is tiny, which no real one is).
std::vector<std::uint8_t> SmallIcc() {
    std::vector<std::uint8_t> p(576, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    };
    put32(0, std::uint32_t(p.size()));
    put32(8, 0x02100000);
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    std::memcpy(&p[36], "acsp", 4);
    put32(68, 0x0000F6D6), put32(72, 0x00010000), put32(76, 0x0000D32D);  // D50
    put32(128, 2);
    std::memcpy(&p[132], "wtpt", 4), put32(136, 156), put32(140, 20);
    std::memcpy(&p[144], "zzzz", 4), put32(148, 176), put32(152, 400);
    std::memcpy(&p[156], "XYZ ", 4);
    put32(164, 0x0000F6D6), put32(168, 0x00010000), put32(172, 0x0000D32D);
    std::uint32_t seed = 7;
    for (std::size_t i = 176; i < p.size(); ++i) p[i] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return p;
}

TEST(Metadata, IccProfileCarriedIntoPngTiffAndJpeg) {
    ImageMetadata meta;
    meta.format = "tiff";
    meta.icc = SmallIcc();
    SaveOptions options;
    options.metadata = &meta;
    for (const char* ext : {"png", "tif", "jpg"}) {
        LoadedImage loaded = Load(EncodeImage(Pattern(6), ext, options), std::string("x.") + ext);
        EXPECT_EQ(loaded.metadata.icc, meta.icc) << ext;
    }
    EXPECT_TRUE(Load(EncodeImage(Pattern(6), "png"), "y.png").metadata.icc.empty());
}

}  // namespace
}  // namespace velmora::test
