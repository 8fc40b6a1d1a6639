#include "SourceList.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "ini/Error.h"

namespace velmora::batch {

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool IsAcceptedExtension(std::string_view extension) {
    // ".tif" and ".webp" too: the run writes them, so a folder of its own results must read back.
    static constexpr std::array<std::string_view, 9> kAccepted{".bmp", ".jpg", ".jpeg", ".gif", ".png",
                                                               ".tga", ".tif", ".tiff", ".webp"};
    std::string lower(extension);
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
        if (fx != fy) return fx < fy ? -1 : 1;
        // Same letter in another case: remember the first such place; lower case sorts first.
        if (!tie && x != y) tie = (x >= 'a' && x <= 'z') ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return tie;
}

std::vector<std::filesystem::path> ScanFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw Error("Cannot read the folder {1}: {2}", {folder.string(), ec.message()});
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw Error("Cannot read the folder {1}: {2}", {folder.string(), ec.message()});
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        // The extension is everything from the last "." on, so a hidden ".png" counts too.
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && IsAcceptedExtension(std::string_view(name).substr(dot)))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& x, const fs::path& y) {
        return CompareFileNames(x.filename().string(), y.filename().string()) < 0;
    });
    return files;
}

}  // namespace velmora::batch
