#pragma once
// Which files of a folder are source images, and in which order a run takes them.
#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora::batch {

// Extensions a folder scan or a drop accepts, compared after lower-casing: the image formats a
// run writes (".tif" and ".webp" included) and ".jpeg" and ".tiff".
bool IsAcceptedExtension(std::string_view extensionWithDot);

// The order of the image list: letters compare without regard to case first and case only breaks
// ties, lower case first (a.png, A.png, b.png, B.png), whatever locale the process runs in.
// Returns <0, 0, >0.
int CompareFileNames(std::string_view a, std::string_view b);

// Files directly in `folder` (hidden ones included, sub-folders neither listed nor entered) whose
// extension is accepted, sorted by file name. Throws Error when the folder cannot be read.
std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder);

}  // namespace velmora::batch
