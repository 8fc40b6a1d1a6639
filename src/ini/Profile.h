#pragma once
// Private-profile (INI) files with the reading rules the program's files were always read by:
// section and key names match without regard to letter case; a value is the text after the first
// "=" with blanks trimmed and one pair of matching quotes removed, cut at 2047 characters; the
// first of a repeated section or key counts; ";" comment lines and lines without "=" are no keys.
// Written with CR LF; saved atomically.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::ini {

class Profile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    Profile() = default;
    // A missing file gives an empty profile; an unreadable one throws Error naming it.
    static Profile Load(const std::filesystem::path& path);
    // UTF-8 text; text that is not valid UTF-8 is taken as Windows-1251 or -1252 and converted.
    static Profile Parse(std::string_view text);

    // Section names in file order, blanks inside the brackets trimmed, first of duplicates only.
    std::vector<std::string> Sections() const;
    bool HasSection(std::string_view section) const;
    // Key names of a section in file order (first of duplicates only).
    std::vector<std::string> Keys(std::string_view section) const;

    // nullopt when the key is missing; the empty text when it is present and empty.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A missing key or a value that does not convert gives the fallback.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    // Read as an integer; non-zero is true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the key's value in place, or appends the key at the end of its section, or
    // appends the section at the end of the file.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);

    std::string Serialize() const;  // CR LF line ends
    // Atomic replace; throws Error "Unable to write to PATH: reason" on failure.
    void Save(const std::filesystem::path& path) const;

private:
    struct Line {
        std::string text;     // raw line as it stood in the file (or as written)
        std::string key;      // for key lines: the key as written, else empty
        bool isKey = false;
    };
    struct Section {
        std::string name;     // trimmed; empty for lines before the first header
        std::string header;   // raw header line
        std::vector<Line> lines;
    };
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    void IndexSection(std::size_t i);
    std::vector<Section> sections_ = std::vector<Section>(1);  // [0]: lines before the first header
    // Lower-case name -> index of its first section, so finding one does not scan the file (a
    // project of many watermarks would otherwise read in quadratic time).
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace velmora::ini
