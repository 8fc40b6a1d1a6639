#pragma once
// Where the program finds its shipped data and keeps its settings. Decided by the layout, not by
// permissions: data beside the executable (the build tree, an unpacked program) means settings
// beside it too; data under <prefix>/share/velmora means an installed program, whose settings
// live in the user's configuration folder.
#include <filesystem>

namespace velmora::app {

struct ProgramPaths {
    std::filesystem::path dataFolder;  // holds language/, projects/, library/
    std::filesystem::path settingsFile;
    bool installed = false;

    static ProgramPaths Locate(const std::filesystem::path& executable,
                               const std::filesystem::path& userConfigFolder);
};

}  // namespace velmora::app
