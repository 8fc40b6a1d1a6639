// The batch command end to end, through the real binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliRun.h"
#include "codecs/Codecs.h"
#include "base/AtomicFile.h"

using namespace velmora;
namespace fs = std::filesystem;
using e2e::Cli;
using e2e::CliRun;
using e2e::Quote;

namespace {

class BatchCli : public ::testing::Test {
protected:
    // Each test gets its own folder with an input folder and a one-watermark project. The helpers
    // build sample images and batch commands that point at that project and at an out folder.
    fs::path dir = fs::temp_directory_path() / ("velmora_e2e_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path project = dir / "p.vlp";
    void SetUp() override {
        // Only in is created here; out is left for the program to make, and some tests check
        // whether it was made.
        fs::create_directories(dir / "in");
        // One text watermark with an outline, so the runs really stamp something.
        WriteFileAtomically(project,
                            "[Mark]\r\nType=text\r\nFont Name=Arial\r\nFont Size=12\r\nFont Color=clWhite\r\n"
                            "Font Opacity=200\r\nBrush Color=clBlack\r\nText String=Velmora\r\n"
                            "Position=RightDown\r\nOffset X=20\r\nOffset Y=20\r\noutline=1\r\nOutlineColor=clBlack\r\nsizeOutline=1\r\n");
    }
    // Removes the whole tree, results and any leftovers included, so nothing carries over to the
    // next test.
    void TearDown() override { fs::remove_all(dir); }
    // Writes a w by h gradient under in. The channel values wrap modulo 256 as uint8_t, so for x =
    // 40 red is 280 - 256 = 24, and no two neighbouring pixels are the same.
    void Image(const std::string& name, int w, int h) {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor(std::uint8_t(x * 7), std::uint8_t(y * 5), 90));
        SaveImageFile(b, dir / "in" / name);
    }
    // Every path goes through Quote because the command line is run by the shell; rest is appended
    // as it is, so it may hold several options and names.
    std::string Args(const std::string& rest) {
        return "batch --project " + Quote(project.string()) + " --out " + Quote((dir / "out").string()) + " " + rest;
    }
};

}  // namespace

// A folder run picks up images whatever the case of their extension, passes over the text file,
// and prints its results in name order even with two jobs.
TEST_F(BatchCli, FolderRunTakesAcceptedFilesInNameOrder) {
    Image("b.JPG", 64, 48);
    Image("a.png", 64, 48);
    Image("c.tif", 64, 48);
    std::ofstream(dir / "in" / "d.txt") << "not an image";
    Image("e.webp", 64, 48);  // the program's own output formats read back
    CliRun r = Cli(dir, Args("--jobs 2 --folder " + Quote((dir / "in").string())));
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary counts four images: d.txt is neither saved nor failed.
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "a.png").string() + "\nsaved " + (dir / "out" / "b.JPG").string() +
                         "\nsaved " + (dir / "out" / "c.tif").string() + "\nsaved " +
                         (dir / "out" / "e.webp").string() + "\nsaved 4, failed 0\n");
    // Nothing on standard error, so the text file is not reported either.
    EXPECT_EQ(r.err, "");
}

// Starts from a 1024 by 768 source. With --percent 33, 1024 × 0.33 = 337.92 and 768 × 0.33 =
// 253.44 give 337 by 253, so fractions are dropped. With a format, the result name is the part
// before the first dot plus the new extension; with no --format the name stays a.b.c.png.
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
    // Each case is its own run into the same out folder; the expected names all differ, so no case
    // reads another case's result.
    for (const Case& c : cases) {
        CliRun r = Cli(dir, Args(c.options + " " + src));
        // ASSERT ends the loop here, since loading a result that was never written would only add
        // noise.
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        Bitmap b = LoadBitmap(dir / "out" / c.file);
        EXPECT_EQ(b.Width(), c.w) << c.options;
        EXPECT_EQ(b.Height(), c.h) << c.options;
    }
}

// two.png is never created. Its failure goes to standard error while the other two are still
// saved, and any failure makes the exit status 1.
TEST_F(BatchCli, AFailedImageIsReportedAndTheRunGoesOn) {
    Image("one.png", 40, 30);
    Image("three.png", 40, 30);
    CliRun r = Cli(dir, Args(Quote((dir / "in" / "one.png").string()) + " " + Quote((dir / "in" / "two.png").string()) +
                          " " + Quote((dir / "in" / "three.png").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "one.png").string() + "\nsaved " +
                         (dir / "out" / "three.png").string() + "\nsaved 2, failed 1\n");
    // rfind with position 0 is a starts-with test, so the reason after the colon is left open.
    EXPECT_EQ(r.err.rfind("failed " + (dir / "in" / "two.png").string() + ": ", 0), 0u) << r.err;
    // Exactly one line on standard error, for the one missing image.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// A folder named a.png stands where the first result would be written, so that save fails while
// b.png still goes through.
TEST_F(BatchCli, AnUnwritableResultFailsCleanlyAndKeepsTheOldFile) {
    Image("a.png", 40, 30);
    Image("b.png", 40, 30);
    fs::create_directories(dir / "out" / "a.png");  // a folder where the result should go
    // keep.txt must come through the run byte for byte.
    WriteFileAtomically(dir / "out" / "keep.txt", "old");
    CliRun r = Cli(dir, Args("--folder " + Quote((dir / "in").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("failed " + (dir / "in" / "a.png").string()), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("saved 1, failed 1"), std::string::npos);
    std::vector<std::string> left;
    // directory_iterator order is unspecified, hence the sort before comparing.
    for (const auto& e : fs::directory_iterator(dir / "out")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.png", "b.png", "keep.txt"}));  // no temporary files left
    EXPECT_EQ(ReadWholeFile(dir / "out" / "keep.txt"), "old");
}

// The same five images, rendered with one job and with two, must be byte-identical for each
// format. Widths 90 to 94 give each image its own row length.
TEST_F(BatchCli, ParallelJobsGiveTheSameBytes) {
    for (int i = 0; i < 5; ++i) Image("img" + std::to_string(i) + ".png", 90 + i, 70);
    const std::string folder = " --folder " + Quote((dir / "in").string());
    // Each format writes into j1 and j2 again; the names carry the extension, so the formats do
    // not clash.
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

// Each of these command lines must end with status 2 and a usage line on standard error. They
// include no options at all, --out with no value, no --out, --width with --height, an unknown
// format, zero jobs, no image, --recursive or -0 with a named image, three malformed shards,
// --base with --folder, and --files-from - with a named image.
TEST_F(BatchCli, BadArgumentsExitWithTwoAndAUsageLine) {
    for (const char* args :
         {"batch", "batch --out", "batch --project p.vlp a.png",
          "batch --project p.vlp --out x --width 1 --height 2 a.png",
          "batch --project p.vlp --out x --format xyz a.png", "batch --project p.vlp --out x --jobs 0 a.png",
          "batch --project p.vlp --out x", "batch --out x --recursive a.png", "batch --out x -0 a.png",
          "batch --out x --shard 0/3 a.png", "batch --out x --shard 4/3 a.png",
          "batch --out x --shard 3 a.png", "batch --out x --base . --folder .",
          "batch --out x --files-from - a.png"}) {
        CliRun r = Cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    // A project file that does not exist is a runtime failure with status 1, not a usage error.
    CliRun missing = Cli(dir, "batch --project " + Quote((dir / "none.vlp").string()) + " --out x a.png");
    EXPECT_EQ(missing.status, 1);
}

// Names only, one level deep and sorted, so folder contents compare as plain lists.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// None of these project contents has a section header. The run must stop with status 2 and this
// one message before it reads any image or creates the out folder.
TEST_F(BatchCli, ProjectsWithoutWatermarksAreRefusedBeforeAnyImage) {
    Image("a.png", 40, 30);
    Image("j.jpg", 40, 30);
    const std::string src = Quote((dir / "in" / "a.png").string());
    std::string random;
    // 4096 deterministic bytes, all below 251, so the case is the same on every run.
    for (int i = 0; i < 4096; ++i) random += char((i * 7919 + 13) % 251);
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"an empty file", ""},
        {"random bytes", random},
        {"a JPEG", ReadWholeFile(dir / "in" / "j.jpg")},
        {"keys without a section", "Type=text\r\nText String=x\r\n"},
    };
    for (const Case& c : cases) {
        // Overwrites the fixture's project each round, so no case depends on an earlier one.
        WriteFileAtomically(project, c.content);
        CliRun r = Cli(dir, Args(src));
        EXPECT_EQ(r.status, 2) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "velmora-cli: batch: " + project.string() + " holds no watermark section\n") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // A missing out folder shows the refusal comes before the result folder is made.
        EXPECT_FALSE(fs::exists(dir / "out")) << c.what;
    }
    // Without a project the run only resizes and converts.
    CliRun r = Cli(dir, "batch --out " + Quote((dir / "out").string()) + " --format bmp " + src);
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing decoded pixels shows the BMP result carries the source's pixels unchanged: no
    // resize and no stamp.
    EXPECT_EQ(LoadBitmap(dir / "out" / "a.bmp"), LoadBitmap(dir / "in" / "a.png"));
}

// Writing into the source folder is refused image by image unless --overwrite-sources is given.
// When two sources map to one result, the later one fails.
TEST_F(BatchCli, SourcesAndEarlierResultsAreNeverOverwritten) {
    Image("a.png", 40, 30);
    Image("b.png", 40, 30);
    const std::string in = Quote((dir / "in").string());
    const std::string original = ReadWholeFile(dir / "in" / "a.png");
    // The result folder is the source folder, spelled otherwise.
    CliRun r = Cli(dir, "batch --project " + Quote(project.string()) + " --out " +
                            Quote((dir / "in" / "." / "").string()) + " --jobs 2 --folder " + in);
    // Both images fail and none is saved.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved 0, failed 2\n");
    // The message names the result as spelled from --out, with its "./", and the source as found
    // in the folder.
    auto refused = [&](const std::string& name) {
        return "failed " + (dir / "in" / name).string() + ": the result " + (dir / "in" / "." / name).string() +
               " would replace the source image " + (dir / "in" / name).string() + " (--overwrite-sources allows it)\n";
    };
    // The errors come in name order even with two jobs.
    EXPECT_EQ(r.err, refused("a.png") + refused("b.png"));
    EXPECT_EQ(ReadWholeFile(dir / "in" / "a.png"), original);
    // No temporary file or result is left in the source folder.
    EXPECT_EQ(FilesIn(dir / "in"), (std::vector<std::string>{"a.png", "b.png"}));

    // With the option the sources are replaced, and the stamped bytes differ from the original.
    r = Cli(dir, "batch --project " + Quote(project.string()) + " --out " + in + " --overwrite-sources --folder " + in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadWholeFile(dir / "in" / "a.png"), original);

    // Two sources, one result: the second fails, whatever the timing.
    Image("c.jpg", 40, 30);
    // With --format png, c.jpg and c.bmp both become c.png. c.jpg comes first on the command line
    // and keeps the result, although c.bmp sorts before it by name.
    Image("c.bmp", 40, 30);
    r = Cli(dir, Args("--jobs 2 --format png " + Quote((dir / "in" / "c.jpg").string()) + " " +
                      Quote((dir / "in" / "c.bmp").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "c.png").string() + "\nsaved 1, failed 1\n");
    // The error names the source that already holds the result.
    EXPECT_EQ(r.err, "failed " + (dir / "in" / "c.bmp").string() + ": the result " + (dir / "out" / "c.png").string() +
                         " is already the result of " + (dir / "in" / "c.jpg").string() + " in this run\n");
}

// An open for reading on a FIFO with no writer blocks. So whether it is a listed source or a
// watermark picture, the FIFO must fail straight away instead of hanging the test.
TEST_F(BatchCli, FifosFailAtOnceAsSourcesAndAsPictures) {
    Image("a.png", 40, 30);
    // Its .png name makes the folder run take the FIFO as an image.
    ASSERT_EQ(::mkfifo((dir / "in" / "b.png").c_str(), 0600), 0);
    CliRun r = Cli(dir, Args("--jobs 2 --folder " + Quote((dir / "in").string())));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved " + (dir / "out" / "a.png").string() + "\nsaved 1, failed 1\n");
    // With two jobs, a.png is still saved and only the FIFO fails.
    EXPECT_EQ(r.err, "failed " + (dir / "in" / "b.png").string() + ": not a regular file\n");

    // The project now holds a single image watermark whose picture is the FIFO.
    WriteFileAtomically(project, "[Logo]\r\nType=image\r\nPicture=" + (dir / "in" / "b.png").string() + "\r\n");
    r = Cli(dir, Args(Quote((dir / "in" / "a.png").string())));
    EXPECT_EQ(r.status, 1);
    // Only the end of the message is pinned, so the picture may be named with any leading path.
    EXPECT_NE(r.err.find("b.png: not a regular file"), std::string::npos) << r.err;
    // The one image fails because its watermark picture cannot be read.
    EXPECT_NE(r.out.find("saved 0, failed 1"), std::string::npos) << r.out;
}

// Two --out values that cannot become a folder: a link to a missing path and an existing file.
// Each stops the run with status 1 and a reason.
TEST_F(BatchCli, AResultFolderThatCannotBeOneSaysWhy) {
    Image("a.png", 40, 30);
    const std::string src = Quote((dir / "in" / "a.png").string());
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    WriteFileAtomically(dir / "file", "x");
    struct Case {
        fs::path out;
        std::string reason;
    } cases[] = {
        {dir / "dangling", "it is a symbolic link to " + (dir / "nowhere").string() + ", which does not exist"},
        {dir / "file", "a file of that name exists"},
    };
    for (const Case& c : cases) {
        // The local name hides the member, hence this->project.
        const std::string project = Quote(this->project.string());
        CliRun r = Cli(dir, "batch --project " + project + " --out " + Quote(c.out.string()) + " " + src);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "velmora-cli: batch: Cannot create the result folder " + c.out.string() + ": " + c.reason + "\n");
    }
}

// A closed pipe or a file size limit fails the writes, which are reported; the run ends with its
// summary and leaves no temporary file.
TEST_F(BatchCli, WriteFailuresAreReportedNotFatal) {
    Image("a.png", 64, 48);
    Image("b.png", 64, 48);
    // BMP results of 64 by 48 images, each above the file size limit used below.
    const std::string args = Args("--format bmp --folder " + Quote((dir / "in").string()));

    // The first part sends standard output into a pipe whose read end is closed.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // no reader: every write to standard output gets EPIPE and SIGPIPE
    // exec turns the shell into the program, so waitpid sees the program's own status. Standard
    // error goes to a file that is read afterwards.
    const std::string command =
        "exec " + Quote(std::string(VELMORA_BIN_DIR) + "/velmora-cli") + " " + args + " 2>" +
        Quote((dir / "err").string());
    const pid_t pid = ::fork();
    // An ignored signal stays ignored across exec, so SIG_DFL undoes any ignored SIGPIPE inherited
    // from the test process; the program must cope with the default action.
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(fds[1], 1);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A death by SIGPIPE fails here: the program has to exit normally.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // When standard output fails, the summary goes to standard error, and both images are still
    // saved.
    EXPECT_EQ(ReadWholeFile(dir / "err"), "velmora-cli: batch: cannot write to standard output; saved 2, failed 0\n");
    EXPECT_EQ(FilesIn(dir / "out"), (std::vector<std::string>{"a.bmp", "b.bmp"}));

    // The second part starts from an empty out folder.
    fs::remove_all(dir / "out");
    CliRun r = Cli(dir, args, "ulimit -f 4; ");  // 2 KB (sh counts 512-byte blocks); each result is 9 KB
    // Cli reports -1 for a death by signal. So status 1 shows a normal exit, even though going
    // past the limit raises SIGXFSZ, whose default action ends a process.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "saved 0, failed 2\n");
    // The reason is the system's text for EFBIG.
    EXPECT_NE(r.err.find("out/a.bmp: File too large"), std::string::npos) << r.err;
    // Nothing is left, not even a partly written result.
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{});
}
