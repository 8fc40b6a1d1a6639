#pragma once
// The six values kept from one start of the program to the next, in section "Options" of the
// settings file beside the executable.
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::ini {

struct Settings {
    std::string language = "English";   // "Language"
    std::int32_t imagePercent = 100;    // "Image Percent"
    std::int32_t imageWidth = 1024;     // "Image Width"
    std::int32_t imageHeight = 768;     // "Image Height"
    std::int32_t quality = 95;          // "Quality"
    bool firstStart = true;             // "firstStart"

    // Missing file, missing key or a value that does not convert: the default.
    static Settings Load(const std::filesystem::path& path);
    // Writes all six keys, in order, keeping the rest of the file; throws Error on failure.
    void Save(const std::filesystem::path& path) const;
};

// The executable's path with the extension replaced by ".ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

}  // namespace velmora::ini
