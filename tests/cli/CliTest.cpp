/*
 * Runs the built velmora-cli executable through the shell, in a fresh temporary folder per test,
 * and checks its exit code, standard output and standard error. Invoke redirects both streams into
 * files in that folder and reads them back, so tests compare whole texts. WriteProject saves a
 * three-mark project with a logo image beside it. The render test then re-renders the same marks
 * in-process and compares their pixels with the layer files the executable wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/Version.h"
#include "codecs/Codecs.h"
#include "imaging/Simd.h"
#include "base/AtomicFile.h"
#include "marks/Project.h"
#include "marks/Render.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Exit code of one run, or -1 if the process did not exit normally, with its captured output and
// error text.
struct Outcome {
    int code;
    std::string out, err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers make the folder name unlikely to clash between test runs.
        dir_ = fs::temp_directory_path() / ("velmora-cli-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when removal fails.
        fs::remove_all(dir_, ec);
    }

    // `environment`: "NAME=value ..." set for this run only.
    Outcome Invoke(const std::string& arguments, const std::string& environment = "") {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        // The environment text goes before the quoted executable, so the shell sets those
        // variables for this command only. Each path is quoted to survive blanks.
        const std::string command = environment + " \"" + VELMORA_BIN_DIR + "/velmora-cli\" " + arguments + " >\"" +
                                    out.string() + "\" 2>\"" + err.string() + "\"";
        const int status = std::system(command.c_str());
        // WIFEXITED and WEXITSTATUS unpack the status std::system returns, so a run ended by a
        // signal reports -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
    }

    // A project with a centred text, a picture at the bottom right and a tiled text.
    fs::path WriteProject() {
        Bitmap picture(40, 20, MakeColor(0, 128, 255));
        // The alpha below 255 is what makes the logo layer report "alpha": true in the render
        // output.
        picture.SetAlpha(200);
        SaveImageFile(picture, dir_ / "logo.png");
        marks::MarksList list(3);
        // The embedded quotes check that names are JSON-escaped in the render output.
        list[0].Name = "Title \"main\"";
        list[0].TextString = "Velmora";
        list[0].Position = "Center";
        list[0].Outline = true;
        list[1].Name = "Logo";
        list[1].Type = "image";
        list[1].Picture = "logo.png";  // beside the project
        list[1].Position = "RightDown";
        list[1].FontOpacity = 128;
        list[2].Name = "Tiles";
        list[2].TextString = "tile";
        // The tiled background text becomes a 770x570 layer at 10,10 in the 800x600 render checked
        // below.
        list[2].PositionType = 1;
        list[2].Background = true;
        const fs::path project = dir_ / "three.vlp";
        marks::SaveProject(list, project);
        return project;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(Cli, ShowPrintsEverySectionWithTheReadingRules) {
    // The output must be a JSON array listing each fixture section, with fields read according to
    // the project's reading rules.
    const Outcome r = Invoke(std::string("show \"") + VELMORA_FIXTURES + "/marks/reading_rules.vlp\"");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string& o = r.out;
    ASSERT_EQ(o.front(), '[');
    const auto only = o.find("{\"Name\": \"Only Type\", \"Type\": \"text\", \"Font Name\": \"0\", \"Font Style\": \"\", "
                             "\"Font Size\": 0, \"Font Color\": 0, \"Font Opacity\": 0, \"Brush Style\": 0, "
                             "\"Brush Color\": 0, \"Text String\": \"0\", \"Picture\": \"0\", \"Position\": \"0\", "
                             "\"angle\": 0, \"flipH\": false,");
    const auto odd = o.find("{\"Name\": \"Odd Values\", \"Type\": \"image\", \"Font Name\": \"0\", \"Font Style\": \"\", "
                            "\"Font Size\": 0, \"Font Color\": 0, \"Font Opacity\": 0, \"Brush Style\": 1, "
                            "\"Brush Color\": 255, \"Text String\": \"quoted with blanks\", \"Picture\": \"\", "
                            "\"Position\": \"0\", \"angle\": 30, \"flipH\": true,");
    const auto bold = o.find("{\"Name\": \"Bold Italic\", \"Type\": \"0\", \"Font Name\": \"0\", "
                             "\"Font Style\": \"fsBold fsItalic\", \"Font Size\": 22,");
    ASSERT_NE(only, std::string::npos) << o;
    ASSERT_NE(odd, std::string::npos) << o;
    ASSERT_NE(bold, std::string::npos) << o;
    // The find positions confirm the sections appear in the same order as in the file.
    EXPECT_LT(only, odd);
    EXPECT_LT(odd, bold);
    // Searching from odd's position ties these later fields to that section rather than to an
    // earlier one.
    EXPECT_NE(o.find("\"Offset X\": 0, \"Offset Y\": 0, \"Tile Space X\": 0, \"Tile Space Y\": 0, \"Auto Fit Size\": 1,",
                     odd),
              std::string::npos);
    EXPECT_NE(o.find("\"shadowOffsetX\": 3, \"shadowOffsetY\": 3, \"shadowRadius\": -2}", odd), std::string::npos);
    EXPECT_NE(o.find("\"VolumeColor\": 16744448,", bold), std::string::npos);
    EXPECT_NE(o.find("\"Brush Style\": 1,", bold), std::string::npos);
}

TEST_F(Cli, RenderPrintsAndWritesTheLayersTheRendererMakes) {
    const fs::path project = WriteProject();
    const std::string prefix = (dir_ / "layer").string();
    const Outcome r = Invoke("render --project \"" + project.string() + "\" --size 800x600 --out \"" + prefix + "\"");
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind at position 0 checks that the output begins with this header and the first mark.
    EXPECT_EQ(r.out.rfind("{\"width\": 800, \"height\": 600, \"marks\": [\n{\"index\": 0, \"name\": \"Title \\\"main\\\"\", ",
                          0),
              0u)
        << r.out;
    // The 40x20 logo at RightDown sits at 750,570, that is 800-40-10 and 600-20-10.
    EXPECT_NE(r.out.find("{\"index\": 1, \"name\": \"Logo\", \"x\": 750, \"y\": 570, \"width\": 40, \"height\": 20, "
                         "\"opacity\": 128, \"alpha\": true}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"index\": 2, \"name\": \"Tiles\", \"x\": 10, \"y\": 10, \"width\": 770, \"height\": 570, "
                         "\"opacity\": 255, \"alpha\": false}"),
              std::string::npos)
        << r.out;

    // The files hold exactly what the renderer gives the batch run; a layer without alpha is opaque.
    marks::MarksList list = marks::LoadProject(project);
    list[1].Picture = (dir_ / "logo.png").string();
    marks::RenderState state;
    for (int i = 0; i < 3; ++i) {
        Layer layer = marks::RenderMark(state, list[i], 800, 600);
        // Layers without alpha get an opaque one, matching the RGBA files so the comparison is
        // pixel for pixel.
        layer.bitmap.EnsureAlpha(255);
        const std::string file = prefix + "-" + std::to_string(i) + ".png";
        // Byte 25 of a PNG is the IHDR colour type, and 6 means RGBA, so every layer file carries
        // alpha.
        EXPECT_EQ(ReadWholeFile(file).at(25), 6) << i;  // IHDR colour type: RGBA
        Bitmap written = LoadBitmap(file);
        written.EnsureAlpha(255);  // the reader leaves out an alpha that is opaque everywhere
        EXPECT_EQ(written, layer.bitmap) << i;
    }

    // --mark 2 limits the printed list to that mark alone.
    const Outcome one = Invoke("render --project \"" + project.string() + "\" --size 800x600 --mark 2");
    ASSERT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.out.find("\"index\": 0"), std::string::npos);
    EXPECT_NE(one.out.find("\"index\": 2"), std::string::npos);
}

TEST_F(Cli, ErrorsGiveOneLineAndTheExitCode) {
    const fs::path project = WriteProject();
    const std::string p = "--project \"" + project.string() + "\"";
    struct Case { std::string args; int code; };
    // Exit code 2 covers usage errors: no or unknown command, missing arguments, a non-positive
    // size, a mark index past the last mark, an unknown option or an option without a value. Exit
    // code 1 covers a project that cannot be read.
    const Case cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"show", 2},
        {"render " + p, 2},
        {"render " + p + " --size 0x10", 2},
        {"render " + p + " --size 10x-5", 2},
        {"render " + p + " --size 10x10 --mark 3", 2},
        {"render " + p + " --size 10x10 --colour red", 2},
        {"render --size 10x10 --project", 2},
        {"show \"" + (dir_ / "missing.vlp").string() + "\"", 1},
        {"render --project \"" + (dir_ / "missing.vlp").string() + "\" --size 10x10", 1},
    };
    // Every failure leaves standard output empty and writes something to standard error.
    for (const Case& c : cases) {
        const Outcome r = Invoke(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_TRUE(r.out.empty()) << c.args;
        EXPECT_FALSE(r.err.empty()) << c.args;
    }
    // An unknown VELMORA_SIMD value is a usage error even for a command that would otherwise
    // succeed.
    const Outcome badLevel = Invoke("show \"" + project.string() + "\"", "VELMORA_SIMD=sse9");
    EXPECT_EQ(badLevel.code, 2);
    EXPECT_NE(badLevel.err.find("VELMORA_SIMD must be baseline, avx2 or avx512, not \"sse9\""), std::string::npos)
        << badLevel.err;
    // Deleting the logo makes rendering fail at run time: exit code 1, the missing file named, and
    // exactly one line of error text.
    fs::remove(dir_ / "logo.png");
    const Outcome r = Invoke("render " + p + " --size 100x100");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("logo.png"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST_F(Cli, VersionPrintsTheVersionAndTheDataFolder) {
    // In the build tree the data lies beside the executable.
    const std::string expected = std::string("velmora-cli ") + kVersion + "\ndata folder: " +
                                 fs::canonical(VELMORA_BIN_DIR).string() + "\nvector instructions: " +
                                 SimdName(SimdLevel()) + "\n";
    // Both spellings must print the same three lines. The data folder is the canonical build
    // directory.
    for (const char* args : {"--version", "version"}) {
        const Outcome r = Invoke(args);
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_EQ(r.err, "") << args;
        EXPECT_EQ(r.out, expected) << args;
    }
    // The variable caps the level and never raises it.
    const Outcome capped = Invoke("--version", "VELMORA_SIMD=baseline");
    EXPECT_NE(capped.out.find("\nvector instructions: baseline\n"), std::string::npos) << capped.out;
}

TEST_F(Cli, HelpPrintsTheUsageAndTheExitCodes) {
    // Every help form, general or per command and including -h, prints the usage to standard
    // output and exits 0.
    for (const char* args : {"help", "--help", "batch --help", "show --help", "render --help", "batch -h"}) {
        const Outcome r = Invoke(args);
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_EQ(r.err, "") << args;
        // "sage: " matches either "Usage: " or "usage: ".
        EXPECT_NE(r.out.find("sage: "), std::string::npos) << args;
        EXPECT_NE(r.out.find("Exit status: 0 "), std::string::npos) << args;
    }
}
