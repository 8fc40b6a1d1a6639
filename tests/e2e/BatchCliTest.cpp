// The batch command end to end, through the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codecs/Codecs.h"
#include "ini/AtomicFile.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CliRun Cli(const fs::path& dir, const std::string& args) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command = Quote(std::string(VELMORA_BIN_DIR) + "/velmora-cli") + " " + args + " >" +
                                Quote(out.string()) + " 2>" + Quote(err.string());
    CliRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadWholeFile(out);
    r.err = ReadWholeFile(err);
    return r;
}

class BatchCli : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("velmora_e2e_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path project = dir / "p.vlp";
    void SetUp() override {
        fs::create_directories(dir / "in");
        // One text watermark with an outline, so the runs really stamp something.
        WriteFileAtomically(project,
                            "[Mark]\r\nType=text\r\nFont Name=Arial\r\nFont Size=12\r\nFont Color=clWhite\r\n"
                            "Font Opacity=200\r\nBrush Color=clBlack\r\nText String=Velmora\r\n"
                            "Position=RightDown\r\nOffset X=20\r\nOffset Y=20\r\noutline=1\r\nOutlineColor=clBlack\r\nsizeOutline=1\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Image(const std::string& name, int w, int h) {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor(std::uint8_t(x * 7), std::uint8_t(y * 5), 90));
        SaveImageFile(b, dir / "in" / name);
    }
    std::string Args(const std::string& rest) {
        return "batch --project " + Quote(project.string()) + " --out " + Quote((dir / "out").string()) + " " + rest;
    }
};

}  // namespace

TEST_F(BatchCli, FolderRunTakesAcceptedFilesInNameOrder) {
    Image("b.JPG", 64, 48);
    Image("a.png", 64, 48);
    Image("c.tif", 64, 48);
    std::ofstream(dir / "in" / "d.txt") << "not an image";
    CliRun r = Cli(dir, Args("--jobs 2 --folder " + Quote((dir / "in").string())));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "a.png").string() + "\nsaved " + (dir / "out" / "b.JPG").string() +
                         "\nsaved 2, failed 0\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(BatchCli, SizesNamesAndFormats) {
    Image("a.b.c.png", 1024, 768);
    const std::string src = Quote((dir / "in" / "a.b.c.png").string());
    struct Case {
        std::string options, file;
        int w, h;
    } cases[] = {
        {"--width 800 --format jpg --quality 90", "a.jpg", 800, 599},
        {"--height 600 --format bmp", "a.bmp", 800, 600},
        {"--percent 33 --format tga", "a.tga", 337, 253},
        {"--percent 0", "a.b.c.png", 1024, 768},
        {"--width 640 --format webp", "a.webp", 640, 479},
    };
    for (const Case& c : cases) {
        CliRun r = Cli(dir, Args(c.options + " " + src));
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        Bitmap b = LoadBitmap(dir / "out" / c.file);
        EXPECT_EQ(b.Width(), c.w) << c.options;
        EXPECT_EQ(b.Height(), c.h) << c.options;
    }
}

TEST_F(BatchCli, AFailedImageIsReportedAndTheRunGoesOn) {
    Image("one.png", 40, 30);
    Image("three.png", 40, 30);
    CliRun r = Cli(dir, Args(Quote((dir / "in" / "one.png").string()) + " " + Quote((dir / "in" / "two.png").string()) +
                          " " + Quote((dir / "in" / "three.png").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "one.png").string() + "\nsaved " +
                         (dir / "out" / "three.png").string() + "\nsaved 2, failed 1\n");
    EXPECT_EQ(r.err.rfind("failed " + (dir / "in" / "two.png").string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(BatchCli, AnUnwritableResultFailsCleanlyAndKeepsTheOldFile) {
    Image("a.png", 40, 30);
    Image("b.png", 40, 30);
    fs::create_directories(dir / "out" / "a.png");  // a folder where the result should go
    WriteFileAtomically(dir / "out" / "keep.txt", "old");
    CliRun r = Cli(dir, Args("--folder " + Quote((dir / "in").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("failed " + (dir / "in" / "a.png").string()), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("saved 1, failed 1"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "out")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.png", "b.png", "keep.txt"}));  // no temporary files left
    EXPECT_EQ(ReadWholeFile(dir / "out" / "keep.txt"), "old");
}

TEST_F(BatchCli, ParallelJobsGiveTheSameBytes) {
    for (int i = 0; i < 5; ++i) Image("img" + std::to_string(i) + ".png", 90 + i, 70);
    const std::string folder = " --folder " + Quote((dir / "in").string());
    for (const char* format : {"png", "bmp", "tga"}) {
        ASSERT_EQ(Cli(dir, "batch --project " + Quote(project.string()) + " --out " + Quote((dir / "j1").string()) +
                               " --jobs 1 --format " + format + folder).status, 0);
        ASSERT_EQ(Cli(dir, "batch --project " + Quote(project.string()) + " --out " + Quote((dir / "j2").string()) +
                               " --jobs 2 --format " + format + folder).status, 0);
        for (int i = 0; i < 5; ++i) {
            const std::string name = "img" + std::to_string(i) + "." + format;
            EXPECT_EQ(ReadWholeFile(dir / "j1" / name), ReadWholeFile(dir / "j2" / name)) << name;
        }
    }
}

TEST_F(BatchCli, BadArgumentsExitWithTwoAndAUsageLine) {
    for (const char* args : {"batch", "batch --out x a.png", "batch --project p.vlp a.png",
                             "batch --project p.vlp --out x --width 1 --height 2 a.png",
                             "batch --project p.vlp --out x --format xyz a.png",
                             "batch --project p.vlp --out x --jobs 0 a.png", "batch --project p.vlp --out x"}) {
        CliRun r = Cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    CliRun missing = Cli(dir, "batch --project " + Quote((dir / "none.vlp").string()) + " --out x a.png");
    EXPECT_EQ(missing.status, 1);
}
