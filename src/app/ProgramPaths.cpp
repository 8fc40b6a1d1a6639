#include "app/ProgramPaths.h"

#include <system_error>

#include "ini/Settings.h"

#ifndef VELMORA_DATA_FROM_BIN
#define VELMORA_DATA_FROM_BIN "../share/velmora"
#endif

namespace velmora::app {

namespace {
bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

ProgramPaths ProgramPaths::Locate(const std::filesystem::path& executable,
                                  const std::filesystem::path& userConfigFolder) {
    const std::filesystem::path beside = executable.parent_path();
    if (IsFolder(beside / "language")) return {beside, ini::SettingsPathFor(executable), false};
    const std::filesystem::path shared = (beside / VELMORA_DATA_FROM_BIN).lexically_normal();
    if (IsFolder(shared / "language")) return {shared, userConfigFolder / "velmora.ini", true};
    // Nothing shipped anywhere: design texts, and settings beside the executable as designed.
    return {beside, ini::SettingsPathFor(executable), false};
}

}  // namespace velmora::app
