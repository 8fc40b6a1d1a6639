/*
 * Reads and writes the Settings fields as keys of section "Options" through Profile. Load starts
 * from the member defaults and passes each current value as the fallback, so a missing or
 * unconvertible key keeps its default. Save loads the existing file first and then overwrites only
 * these six keys.
 */
#include "Settings.h"

#include <system_error>

#include "Profile.h"

namespace velmora::ini {

namespace {
constexpr const char* kSection = "Options";
}

Settings Settings::Load(const std::filesystem::path& path) {
    Settings s;
    Profile file;
    try {
        file = Profile::Load(path);
    } catch (...) {
        return s;  // an unreadable settings file means the defaults, as a missing one does
    }
    s.language = file.ReadString(kSection, "Language", s.language);
    s.imagePercent = file.ReadInteger(kSection, "Image Percent", s.imagePercent);
    s.imageWidth = file.ReadInteger(kSection, "Image Width", s.imageWidth);
    s.imageHeight = file.ReadInteger(kSection, "Image Height", s.imageHeight);
    s.quality = file.ReadInteger(kSection, "Quality", s.quality);
    s.firstStart = file.ReadBool(kSection, "firstStart", s.firstStart);
    return s;
}

void Settings::Save(const std::filesystem::path& path) const {
    Profile file;
    try {
        // When this load fails, the save starts from an empty profile, so the written file then
        // holds only these keys.
        file = Profile::Load(path);  // keep whatever else the file holds
    } catch (...) {
    }
    file.Write(kSection, "Language", language);
    file.WriteInteger(kSection, "Image Percent", imagePercent);
    file.WriteInteger(kSection, "Image Width", imageWidth);
    file.WriteInteger(kSection, "Image Height", imageHeight);
    file.WriteInteger(kSection, "Quality", quality);
    file.WriteBool(kSection, "firstStart", firstStart);
    file.Save(path);
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
    std::filesystem::path p = executable;
    // Example: "tool.exe" gives "tool.ini", and a name without an extension gains ".ini".
    p.replace_extension(".ini");
    return p;
}

}  // namespace velmora::ini
