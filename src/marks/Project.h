#pragma once
// The project file: one section per watermark, named by the watermark, in list order, holding
// the 32 keys of the record and then the three shadow keys.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ini/Profile.h"
#include "marks/Marks.h"

namespace velmora::marks {

// What a key's value is: it decides how the value is read and how `show` prints it.
enum class ValueKind { Text, Integer, Boolean, Color };

// The style word of a font: "", "fsItalic", "fsBold" or "fsBold fsItalic".
std::string StyleWord(const FontSpec& font);

// One key of a record: its file text and, for numbers, booleans and colours, its value.
struct KeyValue {
    const char* key;
    ValueKind kind;
    std::string text;
    std::int64_t number = 0;
};
// The keys of a record (the 32 of the program's files, then the three shadow keys), in file order.
std::vector<KeyValue> MarkValues(const Marks& mark);

// Reads every section, in file order, with the defaults of missing or malformed values.
MarksList ReadProject(const ini::Profile& profile);
// A missing or unreadable file throws Error naming it.
MarksList LoadProject(const std::filesystem::path& path);

// A picture named by a relative path is taken from beside the project file when it is there, so a
// project and its pictures can move together and render the same from any working folder; "\" in
// a stored relative path is a separator. An absolute Windows path that does not exist here is
// looked for by its file name beside the project and in the "library" folders. A picture found
// nowhere keeps its stored path, so loading it fails naming that path.
void ResolvePicturePaths(MarksList& list, const std::filesystem::path& projectPath);

// The section names a list is saved under: trimmed, "]" replaced, empty ones "Watermark N",
// and repeated ones (letter case ignored) made unique with " (2)", " (3)", ...
std::vector<std::string> SectionNames(const MarksList& list);
ini::Profile WriteProject(const MarksList& list, std::vector<std::string>* names = nullptr);
// Replaces the file atomically with the current list only; returns the names as saved.
std::vector<std::string> SaveProject(const MarksList& list, const std::filesystem::path& path);

}  // namespace velmora::marks
