#pragma once
// Which files of a folder are source images, and in which order a run takes them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"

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

// A long list of images (tens of thousands from a tree or a list file), held lean: each folder's
// spelling once, the file names packed into one buffer, no per-image object. Each folder also names
// the folder its images' results go to.
class ImageList {
public:
    // `sourcePrefix` is what comes before the file names, as spelled (empty, or ending with "/").
    std::uint32_t AddFolder(std::string sourcePrefix, std::string resultFolder);
    void Add(std::uint32_t folder, std::string_view name);

    std::size_t Size() const { return folderOf_.size(); }
    std::filesystem::path Source(std::size_t i) const;
    const std::string& ResultFolder(std::size_t i) const { return folders_[folderOf_[i]].result; }

    std::size_t FolderCount() const { return folders_.size(); }
    const std::string& ResultFolderAt(std::size_t folder) const { return folders_[folder].result; }

private:
    struct Folder {
        std::string prefix, result;
    };
    std::vector<Folder> folders_;
    std::vector<std::uint32_t> folderOf_;
    std::vector<std::size_t> nameEnd_;  // name i is names_[nameEnd_[i - 1] .. nameEnd_[i])
    std::string names_;
};

// Lists the accepted files of `root` into `list` in the folder scan's order, their results going to
// `resultRoot`. With `recursive`, each folder's sub-folders follow its own files, in the same name
// order, depth first, their results in the same sub-folders under `resultRoot`. A folder is entered
// once however many links lead to it (so links never loop), and the result folder itself is never
// entered, so earlier results are not stamped again. Throws Error when `root` cannot be read; a
// sub-folder that cannot be read (a "lost+found" at the root of a volume) is handed to
// `unreadable` and passed over, or throws as well when that is not given.
void ListFolder(const std::filesystem::path& root, const std::filesystem::path& resultRoot, bool recursive,
                ImageList& list, const std::function<void(const Error&)>& unreadable = {});

}  // namespace velmora::batch
