/*
 * Tests the source-list helpers: which extensions are accepted whatever their letter case, how
 * file names are ordered, and that a folder scan returns only accepted files in that order and
 * throws once the folder is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch/SourceList.h"
#include "base/Error.h"

using namespace velmora::batch;
namespace fs = std::filesystem;

TEST(SourceList, AcceptedExtensionsIgnoreCase) {
    for (const char* ext : {".bmp", ".JPG", ".jpeg", ".Gif", ".png", ".tga", ".TIFF", ".tif", ".webp", ".WebP"})
        EXPECT_TRUE(IsAcceptedExtension(ext)) << ext;
    // A trailing blank or dot, a missing leading dot, an empty string and unlisted extensions such
    // as .jp2 are all rejected.
    for (const char* ext : {".txt", "", "png", ".jpg ", ".jp2", ".tif."})
        EXPECT_FALSE(IsAcceptedExtension(ext)) << ext;
}

TEST(SourceList, NamesCompareWithoutCaseFirstLowerCaseBreaksTies) {
    // Letter case is ignored first, so digits and underscore come before letters. When two names
    // differ only in case, the lower-case one wins, so a.png precedes A.png, and Aa.png precedes
    // ab.png because "aa" < "ab".
    std::vector<std::string> names{"B.png", "b.png", "A.png", "a.png", "ab.png", "Aa.png", "_x.png", "1.png"};
    std::sort(names.begin(), names.end(), [](auto& x, auto& y) { return CompareFileNames(x, y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"1.png", "_x.png", "a.png", "A.png", "Aa.png", "ab.png", "b.png",
                                               "B.png"}));
}

TEST(SourceList, ScanFolderListsAcceptedFilesOnlyInOrder) {
    fs::path dir = fs::temp_directory_path() / ("velmora_scan_" + std::to_string(::getpid()));
    // A directory named like an image must not be listed, and the file inside it shows the scan
    // does not descend.
    fs::create_directories(dir / "sub.png");
    for (const char* name : {"b.JPG", "a.png", "c.tif", "d.txt", ".hidden.png", "noext", "e.webp"})
        std::ofstream(dir / name) << "x";
    std::ofstream(dir / "sub.png" / "inner.png") << "x";
    std::vector<std::string> found;
    for (const auto& p : ScanFolder(dir)) found.push_back(p.filename().string());
    // The dot-leading name is kept and sorts first. d.txt, noext and the directory are dropped.
    EXPECT_EQ(found, (std::vector<std::string>{".hidden.png", "a.png", "b.JPG", "c.tif", "e.webp"}));
    fs::remove_all(dir);
    // Scanning a folder that no longer exists throws velmora::Error instead of returning an empty
    // list.
    EXPECT_THROW(ScanFolder(dir), velmora::Error);
}
