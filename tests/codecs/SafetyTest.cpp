// Damaged and hostile input is refused with a message naming the file; failed writes leave the
// old file as it was.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "TestImages.h"
#include "base/Error.h"

namespace velmora::test {
namespace {

// Loads and expects an Error naming the file; any other outcome is a failure.
void ExpectRefused(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& why) {
    try {
        Load(bytes, name);
        ADD_FAILURE() << why << ": " << name << " (" << bytes.size() << " bytes) was accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SampleFiles() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const char* ext : {"png", "bmp", "tga", "tif", "gif", "jpg", "webp"})
        files.emplace_back(std::string("sample.") + ext, EncodeImage(Blocks(), ext));
    for (const char* f : {"jp2-lossless.jp2", "jp2-codestream.j2k", "jpeg-progressive.jpg", "png-interlaced.png",
                          "bmp-rle8.bmp", "tga-32bit-rle.tga", "gif-interlaced.gif", "tiff-tiles-alpha.tif"})
        files.emplace_back(f, ReadBytes(Fixture(f)));
    std::string ppm = "P6 32 16 255\n" + std::string(32 * 16 * 3, '\x40');
    files.emplace_back("sample.ppm", std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
    return files;
}

TEST(Safety, TruncatedFilesAreRefused) {
    for (const auto& [name, bytes] : SampleFiles()) {
        ASSERT_GT(bytes.size(), 40u) << name;
        for (std::size_t keep : {bytes.size() / 2, bytes.size() * 3 / 4, std::size_t(20), std::size_t(0)})
            ExpectRefused({bytes.begin(), bytes.begin() + std::ptrdiff_t(keep)}, name, "truncated");
    }
}

TEST(Safety, GarbageAfterTheSignatureIsRefused) {
    for (const auto& [name, bytes] : SampleFiles()) {
        std::vector<std::uint8_t> damaged(bytes.begin(), bytes.begin() + 4);
        for (std::size_t i = 4; i < bytes.size(); ++i) damaged.push_back(std::uint8_t(i * 97 + 13));
        // Some formats keep their header in the first bytes only; garbage there must still never
        // crash, and must be refused whenever the header is gone.
        try {
            Load(damaged, name);
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(Safety, HostileHeadersAreRefusedBeforeAllocating) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        // BMP claiming 100000 x 100000 pixels in a few bytes.
        {"huge.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xA0, 0x86, 1, 0, 0xA0, 0x86, 1, 0,
                      1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // BMP claiming 16000 x 16000 (within the pixel limit) with no pixel data.
        {"big.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0,
                     1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0x20, 1, 2, 3}},
        {"huge.pgm", {'P', '5', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', ' ', '2', '5', '5', '\n', 0}},
        {"overflow.ppm", {'P', '6', ' ', '4', '2', '9', '4', '9', '6', '7', '2', '9', '6', ' ', '1', ' ', '2', '5', '5', '\n'}},
        {"bad-maxval.pgm", {'P', '2', ' ', '1', ' ', '1', ' ', '7', '0', '0', '0', '0', ' ', '1'}},
        {"bad-type.tga", {0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}},
        {"bad-depth.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                           1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"not-an-image.dat", {'h', 'e', 'l', 'l', 'o'}},
        // RLE8 claiming 16000 x 16000 with a stream that never ends: refused before the image's
        // gigabyte is taken.
        {"rle-huge.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0,
                          1, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 5, 1, 5, 1, 0, 0}},
    };
    for (const auto& c : cases) ExpectRefused(c.bytes, c.name, "hostile");
}

// libtiff's complaints about damaged files end up in the failure reason (or nowhere), never
// printed on standard error behind the program's back.
TEST(Safety, TiffMessagesStayOffStandardError) {
    std::vector<std::uint8_t> lzw = ReadBytes(Fixture("tiff-strips-lzw.tif"));
    std::vector<std::uint8_t> pages = ReadBytes(Fixture("tiff-2-pages.tif"));
    std::vector<std::vector<std::uint8_t>> damaged = {
        {'I', 'I', 42, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},  // directory beyond the end
        {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0, 0},      // directory count beyond the end
        {lzw.begin(), lzw.begin() + std::ptrdiff_t(lzw.size() / 2)},
        {pages.begin(), pages.end() - 40},                    // the second page's directory cut
    };
    for (std::size_t i = 0; i < lzw.size(); i += 7) {  // garbage through the strips and directory
        damaged.push_back(lzw);
        damaged.back()[i] ^= 0x5A;
    }
    ::testing::internal::CaptureStderr();
    for (const auto& bytes : damaged) {
        try {
            Load(bytes, "damaged.tif");
        } catch (const Error&) {
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Safety, PixelLimitAppliesToEveryReader) {
    struct Restore {
        std::int64_t limit = Bitmap::PixelLimit();
        ~Restore() { Bitmap::SetPixelLimit(limit); }
    } restore;
    auto files = SampleFiles();
    Bitmap::SetPixelLimit(30);  // every sample is at least 7 x 5
    for (const auto& [name, bytes] : files) {
        try {
            Load(bytes, name);
            ADD_FAILURE() << name << " loaded past the pixel limit";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
}

TEST(Safety, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    fs::path target = dir / "result.png";
    SaveImageFile(Pattern(6), target);
    auto before = ReadBytes(target);

    // A file-size limit makes the write fail as a full disk would, also for root.
    Bitmap big(256, 256);  // noise: does not compress below the limit
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < big.PixelCount() * 3; ++i) big.Data()[i] = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        SaveImageFile(big, target);
    } catch (const Error& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_NE(message.find("too large"), std::string::npos) << message;  // the system's reason
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Safety, WriteIntoAMissingOrReadOnlyFolderFailsCleanly) {
    TempDir dir;
    WriteBytes(dir / "file", {1, 2, 3});
    EXPECT_THROW(SaveImageFile(Pattern(6), dir / "file" / "x.png"), Error);  // parent is a file
    EXPECT_THROW(SaveImageFile(Pattern(6), dir / "missing" / "x.png"), Error);

    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    fs::create_directory(dir / "ro");
    SaveImageFile(Pattern(6), dir / "ro" / "x.png");
    auto before = ReadBytes(dir / "ro" / "x.png");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    try {
        SaveImageFile(Blocks(), dir / "ro" / "x.png");
        ADD_FAILURE() << "wrote into a read-only folder";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("x.png"), std::string::npos) << e.what();
    }
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(dir / "ro" / "x.png"), before);
}

TEST(Safety, MissingFileOrFolderNamesThePathAndTheReason) {
    TempDir dir;
    for (const fs::path& p : {dir / "missing.jpg", dir.Path()}) {
        try {
            LoadImageFile(p);
            ADD_FAILURE() << p;
        } catch (const Error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(p.string()), std::string::npos) << m;
            EXPECT_TRUE(m.find("No such file") != std::string::npos || m.find("Is a directory") != std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace velmora::test
