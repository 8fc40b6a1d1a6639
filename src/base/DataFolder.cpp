#include "base/DataFolder.h"

#include <system_error>

// The data folder relative to the executable's folder, from the install layout (CMake sets it).
#ifndef VELMORA_DATA_FROM_BIN
#define VELMORA_DATA_FROM_BIN "../share/velmora"
#endif

namespace velmora {

namespace {

bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A folder holding any of the shipped folders is a data folder.
bool HoldsData(const std::filesystem::path& folder) {
    for (const char* name : {"language", "projects", "library"})
        if (IsFolder(folder / name)) return true;
    return false;
}

}  // namespace

DataFolder LocateDataFolder(const std::filesystem::path& executable) {
    const std::filesystem::path beside = executable.parent_path();
    if (HoldsData(beside)) return {beside, false};
    const std::filesystem::path shared = (beside / VELMORA_DATA_FROM_BIN).lexically_normal();
    if (HoldsData(shared)) return {shared, true};
    return {beside, false};
}

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

}  // namespace velmora
