/*
 * Checks the settings file kept beside the program. Loading without a file gives the defaults and
 * creates nothing. A save writes all six Options keys in a fixed order with CRLF line ends. Values
 * that fail to convert fall back to their defaults, while out-of-range numbers pass through. A
 * save that cannot write throws.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "base/Error.h"
#include "ini/Settings.h"

namespace fs = std::filesystem;
using velmora::ini::Settings;

namespace {
// A folder under the system temp directory, created on construction and removed with all its
// contents on destruction. The process id in its name keeps test processes running at the same
// time apart.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("velmora_settings_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(Settings, DefaultsWithoutFileAndAllSixWrittenInOrder) {
    TempDir dir;
    fs::path file = dir.path / "velmora.ini";
    Settings s = Settings::Load(file);
    EXPECT_EQ(s.language, "English");
    EXPECT_EQ(s.imagePercent, 100);
    EXPECT_EQ(s.imageWidth, 1024);
    EXPECT_EQ(s.imageHeight, 768);
    EXPECT_EQ(s.quality, 95);
    EXPECT_TRUE(s.firstStart);
    // Load only reads, so after it the file must still be absent; only Save creates it.
    EXPECT_FALSE(fs::exists(file));
    s.firstStart = false;
    s.Save(file);
    EXPECT_EQ(velmora::ReadWholeFile(file),
              "[Options]\r\nLanguage=English\r\nImage Percent=100\r\nImage Width=1024\r\n"
              "Image Height=768\r\nQuality=95\r\nfirstStart=0\r\n");
}

TEST(Settings, ValuesThatDoNotConvertGiveTheDefault) {
    TempDir dir;
    fs::path file = dir.path / "velmora.ini";
    // The section and key are written in lowercase yet French is still read, so their lookup
    // ignores letter case. The hex width and the letters in the height do not convert.
    velmora::WriteFileAtomically(file,
                                 "[options]\r\nlanguage=French\r\nImage Width=0x400\r\nImage Height=abc\r\n"
                                 "Image Percent=-50\r\nQuality=500\r\nfirstStart=1\r\n");
    Settings s = Settings::Load(file);
    EXPECT_EQ(s.language, "French");
    EXPECT_EQ(s.imageWidth, 1024);
    EXPECT_EQ(s.imageHeight, 768);
    EXPECT_EQ(s.imagePercent, -50);  // no range check: the run takes it as it is
    EXPECT_EQ(s.quality, 500);
    EXPECT_TRUE(s.firstStart);
}

TEST(Settings, PathIsBesideTheExecutableAndWriteFailuresAreReported) {
    EXPECT_EQ(velmora::ini::SettingsPathFor("/opt/velmora/velmora"), fs::path("/opt/velmora/velmora.ini"));
    // Only the last extension is replaced: the dot in the folder v.1 is left alone, and app.exe
    // becomes app.ini.
    EXPECT_EQ(velmora::ini::SettingsPathFor("/opt/v.1/app.exe"), fs::path("/opt/v.1/app.ini"));
    EXPECT_FALSE(velmora::ExecutablePath().empty());
    TempDir dir;
    velmora::WriteFileAtomically(dir.path / "file", "x");
    // A regular file stands where a folder is needed, so the save cannot create its target and
    // must throw Error.
    EXPECT_THROW(Settings{}.Save(dir.path / "file" / "velmora.ini"), velmora::Error);
}
