/*
 * Decides which directory entries are source images and in which order they are taken, and packs
 * them into an ImageList. ReadFolder lists and sorts one folder. ScanFolder uses it for a flat
 * list, while ListFolder drives a TreeWalk that appends a folder's files under one AddFolder entry
 * before descending depth first into its sub-folders, each paired with a matching result
 * sub-folder. The walk remembers entered folders by device and inode, so a folder reached again
 * through a link is passed over, and it never enters the result root. ImageList keeps each
 * folder's spelling once and the names end to end, rebuilding a path on request from end offsets.
 */
#include "SourceList.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/Error.h"

namespace velmora::batch {

namespace {
// Only ASCII letters are folded; any other byte, such as part of a UTF-8 sequence, compares as it
// is, so the result never depends on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool IsAcceptedExtension(std::string_view extension) {
    // ".tif" and ".webp" too: the run writes them, so a folder of its own results must read back.
    static constexpr std::array<std::string_view, 9> kAccepted{".bmp", ".jpg", ".jpeg", ".gif", ".png",
                                                               ".tga", ".tif", ".tiff", ".webp"};
    std::string lower(extension);
    // ".JPG" becomes ".jpg" before the lookup, so the extension's case never decides acceptance.
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return std::find(kAccepted.begin(), kAccepted.end(), lower) != kAccepted.end();
}

int CompareFileNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    int tie = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char x = a[i], y = b[i];
        const unsigned char fx = static_cast<unsigned char>(LowerAscii(x));
        const unsigned char fy = static_cast<unsigned char>(LowerAscii(y));
        // A difference after folding decides at once, even after an earlier case tie: "A.png"
        // against "b.png" gives -1 because 'a' < 'b'.
        if (fx != fy) return fx < fy ? -1 : 1;
        // Same letter in another case: remember the first such place; lower case sorts first.
        if (!tie && x != y) tie = (x >= 'a' && x <= 'z') ? -1 : 1;
    }
    // Length outranks a case tie: "A" against "ab" ties at 'a' with tie = 1, yet returns -1
    // because "A" is shorter.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Reached only for names equal after folding: "a.png" against "A.png" returns -1 from the
    // first character; 0 comes only for identical bytes.
    return tie;
}

namespace {

namespace fs = std::filesystem;
using FolderId = std::pair<unsigned long long, unsigned long long>;

bool Accepted(std::string_view name) {
    // The extension is everything from the last "." on, so a hidden ".png" counts too.
    const std::size_t dot = name.rfind('.');
    // A name with no dot, such as "README", is refused; "x.tar.png" is judged by ".png" alone.
    return dot != std::string_view::npos && IsAcceptedExtension(name.substr(dot));
}

void SortByName(std::vector<std::string>& names) {
    // CompareFileNames returns 0 only for identical names, so entries of one folder get a single
    // deterministic order.
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return CompareFileNames(x, y) < 0; });
}

// The accepted file names directly in `folder`, sorted, and (when wanted) its sub-folders' names.
std::vector<std::string> ReadFolder(const fs::path& folder, std::vector<std::string>* subFolders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error_code overloads turn each failure into an Error that names the folder, rather than
    // a filesystem_error.
    if (ec) throw Error("Cannot read the folder {1}: {2}", {folder.string(), ec.message()});
    std::vector<std::string> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw Error("Cannot read the folder {1}: {2}", {folder.string(), ec.message()});
        std::error_code typeError;
        std::string name = it->path().filename().string();
        // A failed type query counts as "not a folder", so that entry is kept only if its
        // extension is accepted; is_directory follows links, so a link to a folder is listed as a
        // sub-folder.
        if (it->is_directory(typeError)) {
            if (subFolders) subFolders->push_back(std::move(name));
        } else if (Accepted(name)) {
            files.push_back(std::move(name));
        }
    }
    // Catches an error from the increment that ended the loop, which the loop body never sees.
    if (ec) throw Error("Cannot read the folder {1}: {2}", {folder.string(), ec.message()});
    SortByName(files);
    if (subFolders) SortByName(*subFolders);
    return files;
}

std::optional<FolderId> IdentityOf(const fs::path& path) {
    struct stat st {};
    // stat follows links, so a link and its target share one identity; a path that cannot be
    // examined has none and is passed over by the walk.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FolderId(st.st_dev, st.st_ino);
}

struct TreeWalk {
    ImageList& list;
    bool recursive;
    std::optional<FolderId> resultRoot;
    const std::function<void(const Error&)>& unreadable;
    std::set<FolderId> entered;

    // `prefix` is `folder` as spelled, ending with "/".
    void Walk(const fs::path& folder, const std::string& prefix, const fs::path& resultFolder) {
        std::vector<std::string> subFolders;
        std::vector<std::string> files = ReadFolder(folder, recursive ? &subFolders : nullptr);
        if (!files.empty()) {
            // A folder with no accepted files adds no folder entry, so the list holds only folders
            // that have images.
            const std::uint32_t added = list.AddFolder(prefix, resultFolder.string());
            for (const std::string& name : files) list.Add(added, name);
        }
        // The names are already copied into the list; dropping them before descending keeps just
        // one level's names alive per open recursion.
        files = {};
        for (const std::string& name : subFolders) {
            const std::string sub = prefix + name;
            const std::optional<FolderId> id = IdentityOf(sub);
            // A sub-folder is skipped when it has no identity, is the result root, or was entered
            // before; inserting into `entered` is both the test and the record.
            if (!id || (resultRoot && *id == *resultRoot) || !entered.insert(*id).second) continue;
            try {
                Walk(sub, sub + '/', resultFolder / name);
            } catch (const Error& e) {
                // With no handler the error ends the whole listing; with one, only this
                // sub-folder's tree is lost and its siblings are still walked.
                if (!unreadable) throw;
                unreadable(e);
            }
        }
    }
};

}  // namespace

std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const std::string& name : ReadFolder(folder, nullptr)) files.push_back(folder / name);
    return files;
}

std::uint32_t ImageList::AddFolder(std::string sourcePrefix, std::string resultFolder) {
    folders_.push_back({std::move(sourcePrefix), std::move(resultFolder)});
    return std::uint32_t(folders_.size() - 1);
}

void ImageList::Add(std::uint32_t folder, std::string_view name) {
    names_.append(name);
    // End offsets are cumulative: adding "a.png" then "bb.png" gives names_ "a.pngbb.png" and
    // nameEnd_ {5, 11}.
    nameEnd_.push_back(names_.size());
    folderOf_.push_back(folder);
}

std::filesystem::path ImageList::Source(std::size_t i) const {
    // Continuing that example, Source(1) takes the 6 bytes from offset 5, "bb.png", after its
    // folder's prefix.
    const std::size_t begin = i ? nameEnd_[i - 1] : 0;
    std::string path = folders_[folderOf_[i]].prefix;
    path.append(names_, begin, nameEnd_[i] - begin);
    return path;
}

void ListFolder(const fs::path& root, const fs::path& resultRoot, bool recursive, ImageList& list,
                const std::function<void(const Error&)>& unreadable) {
    TreeWalk walk{list, recursive, IdentityOf(resultRoot), unreadable, {}};
    // The root is marked first, so a link inside the tree that leads back to it is not walked.
    if (const std::optional<FolderId> id = IdentityOf(root)) walk.entered.insert(*id);
    // Appending "" adds the trailing separator Walk expects in a prefix: "photos" becomes
    // "photos/".
    walk.Walk(root, (root / "").string(), resultRoot);
}

}  // namespace velmora::batch
