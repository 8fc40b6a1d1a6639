/*
 * Checks the project file that holds a list of watermarks. Saving and loading must round-trip
 * every field, and the CRLF INI text written for a section is checked line by line. Reading
 * applies its own defaults and conversion rules. Names are cleaned on save, and values cannot
 * break the section layout. Picture paths stored by the Windows program are resolved. ReadText
 * tests the reading rules without a file, and ThreeMarks sets many fields away from their defaults
 * so that any field lost on the way shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "marks/RenderState.h"
#include "marks/Project.h"
#include "TempDir.h"

using namespace velmora;
using namespace velmora::marks;

namespace {

// Parses the text as a profile and reads the project from it, with no file involved.
MarksList ReadText(const std::string& text) { return ReadProject(ini::Profile::Parse(text)); }

MarksList ThreeMarks() {
    MarksList list(3);
    list[0].Name = "Copyright";
    list[0].TextString = "(c) 2026 Anna";
    // The brace order is face, size, bold, italic, colour, as the Font Style and Font Size lines
    // checked below confirm.
    list[0].Font = {"Liberation Sans", 22, true, true, MakeColor(255, 255, 255)};
    list[0].FontOpacity = 127;
    list[0].BrushStyle = 0;
    list[0].BrushColor = MakeColor(1, 2, 3);
    list[0].Position = "RightDown";
    list[0].Outline = true;
    list[0].OutlineSize = 2;
    list[0].OutlineColor = MakeColor(128, 0, 0);
    list[0].AutoFitSize = 1;
    list[0].ShadowOffsetX = -4;
    list[0].ShadowRadius = 0;
    list[1].Name = "Logo";
    list[1].Type = "image";
    list[1].Picture = "/pictures/logo.png";
    list[1].PositionType = 1;
    list[1].TileSpaceX = -5;
    list[1].Angle = 540;
    list[1].FlipV = true;
    list[1].Volume = true;
    list[1].VolumeAngle = 270;
    list[1].Shadow = true;
    list[1].ShadowColor = MakeColor(0, 0, 128);
    list[2].Name = "Date";
    list[2].TextString = "  12.12.2026 ";  // blanks survive
    list[2].Font.italic = true;
    list[2].Font.sizePoints = -33;  // a fitted cell height, in points
    list[2].Background = true;
    list[2].FlipH = true;
    return list;
}

}  // namespace

TEST(MarksProject, ThreeMarksRoundTripAndSavingReplacesTheFile) {
    test::TempDir dir;
    const auto path = dir / "Project.vlp";
    MarksList four = ThreeMarks();
    four.emplace_back().Name = "Gone";  // built in place: GCC 12 warns falsely about a moved temporary at -O3
    // This first save leaves a section named Gone. The next save of three must replace the whole
    // file, or Gone would remain.
    SaveProject(four, path);

    const MarksList list = ThreeMarks();
    // SaveProject returns the section names it wrote, in list order.
    EXPECT_EQ(SaveProject(list, path), (std::vector<std::string>{"Copyright", "Logo", "Date"}));
    const MarksList loaded = LoadProject(path);
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded[i], list[i]) << i;

    const std::string file = ReadWholeFile(path);
    EXPECT_EQ(file.find("Gone"), std::string::npos);
    // A colour with a name is written by that name (white as clWhite). Others are written as $00
    // followed by blue, green and red in hex, so MakeColor(1, 2, 3) becomes $00030201.
    EXPECT_NE(file.find("[Copyright]\r\nType=text\r\nFont Name=Liberation Sans\r\nFont Style=fsBold fsItalic\r\n"
                        "Font Size=22\r\nFont Color=clWhite\r\nFont Opacity=127\r\nBrush Style=0\r\n"
                        "Brush Color=$00030201\r\n"),
              std::string::npos);
    // The shadow keys are written in lowercase-first camel case, unlike the spaced keys above.
    // Unset shadow values keep their defaults: angle 45 and Y offset 3.
    EXPECT_NE(file.find("angleShadow=45\r\nshadowOffsetX=-4\r\nshadowOffsetY=3\r\nshadowRadius=0\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("Auto Fit Size=1\r\n"), std::string::npos);
}

TEST(MarksProject, TypeOnlySectionTakesTheReadingDefaults) {
    // When only Type is present, strings read as "0" and numbers, colours and flags as zero or
    // black. The shadow offsets and radius read as 3.
    const MarksList list = ReadText("[Only]\r\nType=text\r\n");
    ASSERT_EQ(list.size(), 1u);
    const Marks& m = list[0];
    EXPECT_EQ(m.Name, "Only");
    EXPECT_EQ(m.Type, "text");
    EXPECT_EQ(m.TextString, "0");
    EXPECT_EQ(m.Font.face, "0");
    EXPECT_EQ(m.Picture, "0");
    EXPECT_EQ(m.Position, "0");
    EXPECT_FALSE(m.Font.bold || m.Font.italic);
    EXPECT_EQ(m.Font.sizePoints, 0);
    for (Color c : {m.Font.color, m.BrushColor, m.OutlineColor, m.VolumeColor, m.ShadowColor}) EXPECT_EQ(c, kBlack);
    EXPECT_EQ(m.FontOpacity, 0);
    EXPECT_EQ(m.BrushStyle, 0);
    EXPECT_FALSE(m.Outline || m.Volume || m.Shadow || m.Background || m.FlipH || m.FlipV);
    EXPECT_EQ(m.VolumeAngle, 0);
    EXPECT_EQ(m.OutlineSize, 0);
    EXPECT_EQ(m.ShadowOffsetX, 3);
    EXPECT_EQ(m.ShadowOffsetY, 3);
    EXPECT_EQ(m.ShadowRadius, 3);
}

TEST(MarksProject, ValueReadingRules) {
    const MarksList list = ReadText(
        "; a comment\r\n"
        "[A]\r\nFont Style=fsItalic fsBold\r\nBrush Style=x\r\nText String=\r\nFont Color=notacolour\r\n"
        "Brush Color=clRed\r\nOutlineColor=$0000FF00\r\nVolumeColor=255\r\nangle=$10\r\nflipH=2\r\n"
        "Offset X=12px\r\nshadowRadius=junk\r\n"
        "[B]\r\nFont Style=fsbold\r\nBrush Style=1\r\n"
        "[C]\r\nfont style=fsBold fsItalic\r\nBrush Style=\r\nTEXT STRING=\" quoted \"\r\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].Font.bold || list[0].Font.italic);  // words compared exactly, in order
    // A Brush Style that does not convert reads as 1.
    EXPECT_EQ(list[0].BrushStyle, 1);
    EXPECT_EQ(list[0].TextString, "");  // present and empty is not missing
    // A colour name that is not known reads as black.
    EXPECT_EQ(list[0].Font.color, kBlack);
    EXPECT_EQ(list[0].BrushColor, MakeColor(255, 0, 0));
    EXPECT_EQ(list[0].OutlineColor, MakeColor(0, 255, 0));
    // A plain decimal 255 is taken as a colour whose low byte is red.
    EXPECT_EQ(list[0].VolumeColor, MakeColor(255, 0, 0));
    // $10 is read as hex, giving 16.
    EXPECT_EQ(list[0].Angle, 16);
    // Flags are not limited to 0 and 1: 2 reads as true.
    EXPECT_TRUE(list[0].FlipH);
    // 12px does not convert as a whole and gives 0. The shadowRadius junk below gives 3 instead,
    // so the fallback depends on the key.
    EXPECT_EQ(list[0].OffsetX, 0);
    EXPECT_EQ(list[0].ShadowRadius, 3);
    // The style words are compared with their case, so fsbold sets nothing.
    EXPECT_FALSE(list[1].Font.bold);
    EXPECT_EQ(list[1].BrushStyle, 1);
    EXPECT_TRUE(list[2].Font.bold && list[2].Font.italic);  // key names ignore letter case
    // An empty Brush Style also reads as 1.
    EXPECT_EQ(list[2].BrushStyle, 1);
    // The surrounding double quotes are removed, and the blanks inside them are kept.
    EXPECT_EQ(list[2].TextString, " quoted ");
}

TEST(MarksProject, LongTextComesBackCutAt2047) {
    test::TempDir dir;
    MarksList list(1);
    list[0].Name = "Long";
    list[0].TextString = std::string(3000, 'w');
    SaveProject(list, dir / "long.vlp");
    // Saving keeps all 3000 characters as far as this test shows, but loading returns only the
    // first 2047.
    EXPECT_EQ(LoadProject(dir / "long.vlp")[0].TextString, std::string(2047, 'w'));
}

TEST(MarksProject, NamesAreMadeUniqueAndSafeOnSave) {
    MarksList list(6);
    const char* names[] = {"Text 1", "text 1", "  ", "a]b", " Text 1 ", "Watermark 3"};
    for (int i = 0; i < 6; ++i) list[i].Name = names[i];
    // Names are trimmed, and names that match when letter case is ignored get (2) and (3) in list
    // order. The blank third name becomes Watermark 3, which pushes the later explicit Watermark 3
    // to (2). The ] is replaced by ), so the name cannot close the section header.
    const std::vector<std::string> expected = {"Text 1", "text 1 (2)", "Watermark 3", "a)b", "Text 1 (3)",
                                               "Watermark 3 (2)"};
    // SectionNames gives the same names that SaveProject writes, so the names can be checked
    // without a file.
    EXPECT_EQ(SectionNames(list), expected);
    test::TempDir dir;
    SaveProject(list, dir / "names.vlp");
    const MarksList loaded = LoadProject(dir / "names.vlp");
    ASSERT_EQ(loaded.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded[i].Name, expected[i]);
}

TEST(MarksProject, AValueCannotBreakTheFile) {
    MarksList list(1);
    list[0].Name = "Two\nLines";
    list[0].TextString = "first\r\n[Injected]\r\nType=image";
    // A line break in the name becomes a space. The line breaks in the text cannot start a new
    // section, so a single text section comes back.
    const MarksList loaded = ReadProject(WriteProject(list));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Name, "Two Lines");
    EXPECT_EQ(loaded[0].Type, "text");
}

TEST(MarksProject, MissingFileIsAnErrorNamingIt) {
    try {
        LoadProject("/nonexistent/folder/p.vlp");
        FAIL();
    } catch (const Error& e) {
        // The error message contains the full path that was asked for.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/p.vlp"), std::string::npos);
    }
    // Keys outside any section are ignored, so the result is an empty list rather than an error.
    EXPECT_TRUE(ReadText("no sections here\r\nkey=value\r\n").empty());
}

// Picture paths as the Windows program stores them, in a program-folder layout: projects/ holds
// the project, library/ the pictures.
TEST(MarksProject, PicturePathsFromWindowsAreFound) {
    test::TempDir dir;
    const auto projects = dir / "projects";
    std::filesystem::create_directories(projects / "sub");
    std::filesystem::create_directories(dir / "library");
    // Only whether these files exist matters, so each one holds a single character.
    for (const auto& f : {projects / "sub" / "inner.png", projects / "beside.png", dir / "library" / "stamp-9q.png"})
        std::ofstream(f) << "x";
    const auto project = projects / "p.vlp";
    struct Case {
        std::string stored;
        std::filesystem::path expected;  // empty: the stored text stays
    } cases[] = {
        {"sub\\inner.png", projects / "sub" / "inner.png"},
        {"..\\library\\stamp-9q.png", dir / "library" / "stamp-9q.png"},
        {"C:\\Program Files\\Watermark\\library\\stamp-9q.png", dir / "library" / "stamp-9q.png"},
        {"c:/Users/anna/beside.png", projects / "beside.png"},
        {"\\\\server\\share\\beside.png", projects / "beside.png"},
        {"library\\stamp-9q.png", {}},  // relative: only beside the project or the working folder
        {"C:\\Program Files\\Watermark\\library\\missing-9q.png", {}},
        {"sub\\missing-9q.png", {}},
        {"/pictures/absolute-9q.png", {}},
    };
    // Backslash paths resolve against the project folder. Absolute Windows and network paths are
    // found by their tail, either beside the project or under library one folder up.
    for (const Case& c : cases) {
        MarksList list(2);
        list[0].Type = "image";
        list[0].Picture = c.stored;
        list[1].Picture = c.stored;  // a text watermark's picture is not touched
        // Only image watermarks are rewritten, and a target that cannot be found leaves the stored
        // text as it is.
        ResolvePicturePaths(list, project);
        EXPECT_EQ(list[0].Picture, c.expected.empty() ? c.stored : c.expected.string()) << c.stored;
        EXPECT_EQ(list[1].Picture, c.stored);
    }
    // A picture found nowhere fails to load with the path the project holds.
    const std::string stored = "C:\\Program Files\\Watermark\\library\\missing-9q.png";
    try {
        // The stored Windows path is passed unchanged, so the error has to quote it.
        RenderState().LoadPicture(stored);
        ADD_FAILURE() << "a missing picture loaded";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(stored), std::string::npos) << e.what();
    }
}

// A project saved by the Russian Windows program: names, texts and the picture's name survive.
TEST(MarksProject, Windows1251ProjectReadsItsNames) {
    // The expected values below are UTF-8 literals, so the loaded strings have to come back
    // converted from the fixture's Windows code page.
    const MarksList list = LoadProject(std::filesystem::path(VELMORA_FIXTURES) / "ini" / "project-cp1251.vlp");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Водяной знак");
    EXPECT_EQ(list[0].TextString, "© Фотостудия «Берёза», 2024");
    EXPECT_EQ(list[1].Picture, "C:\\Program Files\\Watermark\\library\\логотип.png");
}
