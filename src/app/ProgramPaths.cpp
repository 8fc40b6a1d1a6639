#include "app/ProgramPaths.h"

#include "base/DataFolder.h"
#include "ini/Settings.h"

namespace velmora::app {

ProgramPaths ProgramPaths::Locate(const std::filesystem::path& executable,
                                  const std::filesystem::path& userConfigFolder) {
    const DataFolder data = LocateDataFolder(executable);
    if (data.installed) return {data.path, userConfigFolder / "velmora.ini", true};
    // Beside the executable, or nothing shipped anywhere: settings beside the executable as designed.
    return {data.path, ini::SettingsPathFor(executable), false};
}

}  // namespace velmora::app
