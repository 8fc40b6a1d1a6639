#pragma once
// Shared helpers of the codec tests: the fixture patterns (see tests/fixtures/codecs/make-fixtures.sh),
// temporary folders and pixel comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/Codecs.h"
#include "imaging/Bitmap.h"

namespace velmora::test {

namespace fs = std::filesystem;

inline const Color kPatternColors[6] = {MakeColor(255, 0, 0),   MakeColor(0, 160, 0),  MakeColor(0, 0, 255),
                                        MakeColor(255, 255, 0), MakeColor(20, 20, 20), MakeColor(250, 250, 250)};
inline const Color kBlockColors[4] = {MakeColor(200, 30, 30), MakeColor(30, 200, 30), MakeColor(30, 30, 200),
                                      MakeColor(220, 220, 40)};

enum class AlphaKind { None, Full, Binary };

inline std::uint8_t PatternAlpha(AlphaKind kind, int x, int y) {
    int k = (x + y) % 3;
    if (kind == AlphaKind::None) return 255;
    if (kind == AlphaKind::Full) return k == 0 ? 0 : k == 1 ? 128 : 255;
    return k == 0 ? 0 : 255;
}

// 7 x 5, colour (x + 2y) mod n of the table.
inline Bitmap Pattern(int colors, AlphaKind alpha = AlphaKind::None) {
    Bitmap b(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            b.SetPixel(x, y, kPatternColors[(x + 2 * y) % colors]);
            if (alpha != AlphaKind::None) b.SetPixelAlpha(x, y, PatternAlpha(alpha, x, y));
        }
    return b;
}

// 32 x 16, four flat 16 x 8 blocks: survives lossy formats with small errors.
inline Bitmap Blocks() {
    Bitmap b(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) b.SetPixel(x, y, kBlockColors[x / 16 + 2 * (y / 8)]);
    return b;
}

// Largest channel difference over pixels that are visible in `expected`; alpha compared exactly
// unless `alphaTolerance` says otherwise.
inline int MaxDifference(const Bitmap& expected, const Bitmap& actual, int alphaTolerance = 0) {
    EXPECT_EQ(expected.Width(), actual.Width());
    EXPECT_EQ(expected.Height(), actual.Height());
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) return 1000;
    int worst = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x) {
            int ea = expected.Alpha(x, y), aa = actual.Alpha(x, y);
            if (std::abs(ea - aa) > alphaTolerance) return 1000;
            if (ea == 0) continue;  // invisible colour is free
            Color e = expected.Pixel(x, y), a = actual.Pixel(x, y);
            worst = std::max({worst, std::abs(RedOf(e) - RedOf(a)), std::abs(GreenOf(e) - GreenOf(a)),
                              std::abs(BlueOf(e) - BlueOf(a))});
        }
    return worst;
}

// For lossy formats: compares the Blocks() image only away from the block edges, where chroma
// subsampling and ringing legitimately smear colours.
inline int MaxBlockDifference(const Bitmap& expected, const Bitmap& actual, int alphaTolerance = 0) {
    Bitmap e = expected, a = actual;
    if (e.Width() != a.Width() || e.Height() != a.Height()) return MaxDifference(expected, actual);
    for (int y = 0; y < e.Height(); ++y)
        for (int x = 0; x < e.Width(); ++x)
            if (x % 16 < 3 || x % 16 > 12 || y % 8 < 2 || y % 8 > 5) {
                e.SetPixel(x, y, kBlack), a.SetPixel(x, y, kBlack);
                if (e.HasAlpha() || a.HasAlpha()) e.SetPixelAlpha(x, y, 0), a.SetPixelAlpha(x, y, 0);
            }
    return MaxDifference(e, a, alphaTolerance);
}

// An EXIF APP1 payload with IFD0 holding only the orientation, linked to an empty IFD1 (where a
// thumbnail would be described).
inline std::vector<std::uint8_t> ExifWithOrientation(int orientation, bool bigEndian = false) {
    std::vector<std::uint8_t> t = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        // Appended byte by byte: GCC 12 warns falsely about vector::insert of a list at -O3.
        if (bigEndian) t.push_back(std::uint8_t(v >> 8)), t.push_back(std::uint8_t(v));
        else t.push_back(std::uint8_t(v)), t.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        if (bigEndian) u16(v >> 16), u16(v & 0xFFFF);
        else u16(v & 0xFFFF), u16(v >> 16);
    };
    t.push_back(bigEndian ? 'M' : 'I'), t.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(1);             // IFD0: one entry
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u32(26);            // next IFD
    u16(0), u32(0);     // IFD1
    return t;
}

inline fs::path Fixture(const std::string& name) { return fs::path(VELMORA_FIXTURES) / "codecs" / name; }

inline std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline LoadedImage Load(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    return LoadImageMemory(bytes, name);
}

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-codecs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

}  // namespace velmora::test
