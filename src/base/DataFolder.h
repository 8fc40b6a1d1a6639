#pragma once
// Where the programs find their shipped data (language/, projects/, library/, samples/). Decided by
// the layout: data beside the executable (the build tree, an unpacked program) wins; otherwise
// <prefix>/share/velmora of an installed program. The desktop program also keeps its settings by
// the same answer.
#include <filesystem>

namespace velmora {

struct DataFolder {
    std::filesystem::path path;
    bool installed = false;  // found under the install layout's data folder, not beside the executable
};

// With nothing shipped anywhere: the executable's own folder, not installed.
DataFolder LocateDataFolder(const std::filesystem::path& executable);

// /proc/self/exe; empty when the system does not tell.
std::filesystem::path ExecutablePath();

}  // namespace velmora
