#include "marks/Project.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/DataFolder.h"
#include "base/Error.h"
#include "ini/ColorText.h"

namespace velmora::marks {

namespace {

constexpr const char* kMissingText = "0";

std::string ReadText(const ini::Profile& p, const std::string& section, const char* key) {
    return p.ReadString(section, key, kMissingText);
}

// A colour that is missing reads "0", black; one that does not convert takes the same default.
Color ReadColor(const ini::Profile& p, const std::string& section, const char* key) {
    const auto text = p.Read(section, key);
    if (!text) return kBlack;
    return ini::StringToColor(*text).value_or(kBlack);
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A value is one line. Quotes are added where the reading rules would otherwise strip blanks or
// a pair of quotes from the text, so such a text comes back as it was saved.
std::string FileValue(std::string v) {
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    if (v.empty()) return v;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (blank(v.front()) || blank(v.back()) || quoted) return '"' + v + '"';
    return v;
}

}  // namespace

std::string StyleWord(const FontSpec& f) {
    if (f.bold && f.italic) return "fsBold fsItalic";
    if (f.bold) return "fsBold";
    if (f.italic) return "fsItalic";
    return "";
}

namespace {

// Where a key's value lives: a member of the record or of its font. The font style is two
// members written as one word.
struct FontStyleWord {};
using KeyMember = std::variant<std::string Marks::*, std::int32_t Marks::*, std::uint8_t Marks::*,
                               bool Marks::*, Color Marks::*, std::string FontSpec::*,
                               std::int32_t FontSpec::*, Color FontSpec::*, FontStyleWord>;

// One key of a section: its name, its kind, its place in the record and, for integers, the value
// a missing or malformed one reads as.
struct ProjectKey {
    const char* name;
    ValueKind kind;
    KeyMember member;
    std::int32_t missing = 0;
};

// Every key of a section, in the order they are written: reading, writing and `show` go by it.
constexpr ProjectKey kKeys[] = {
    {"Type", ValueKind::Text, &Marks::Type},
    {"Font Name", ValueKind::Text, &FontSpec::face},
    {"Font Style", ValueKind::Text, FontStyleWord{}},
    {"Font Size", ValueKind::Integer, &FontSpec::sizePoints},
    {"Font Color", ValueKind::Color, &FontSpec::color},
    {"Font Opacity", ValueKind::Integer, &Marks::FontOpacity},
    {"Brush Style", ValueKind::Integer, &Marks::BrushStyle},
    {"Brush Color", ValueKind::Color, &Marks::BrushColor},
    {"Text String", ValueKind::Text, &Marks::TextString},
    {"Picture", ValueKind::Text, &Marks::Picture},
    {"Position", ValueKind::Text, &Marks::Position},
    {"angle", ValueKind::Integer, &Marks::Angle},
    {"flipH", ValueKind::Boolean, &Marks::FlipH},
    {"flipV", ValueKind::Boolean, &Marks::FlipV},
    {"Position Type", ValueKind::Integer, &Marks::PositionType},
    {"Offset X", ValueKind::Integer, &Marks::OffsetX},
    {"Offset Y", ValueKind::Integer, &Marks::OffsetY},
    {"Tile Space X", ValueKind::Integer, &Marks::TileSpaceX},
    {"Tile Space Y", ValueKind::Integer, &Marks::TileSpaceY},
    {"Auto Fit Size", ValueKind::Integer, &Marks::AutoFitSize},
    {"background", ValueKind::Boolean, &Marks::Background},
    {"outline", ValueKind::Boolean, &Marks::Outline},
    {"OutlineColor", ValueKind::Color, &Marks::OutlineColor},
    {"sizeOutline", ValueKind::Integer, &Marks::OutlineSize},
    {"volume", ValueKind::Boolean, &Marks::Volume},
    {"VolumeColor", ValueKind::Color, &Marks::VolumeColor},
    {"sizeVolume", ValueKind::Integer, &Marks::VolumeSize},
    {"angleVolume", ValueKind::Integer, &Marks::VolumeAngle},
    {"shadow", ValueKind::Boolean, &Marks::Shadow},
    {"ShadowColor", ValueKind::Color, &Marks::ShadowColor},
    {"offsetShadow", ValueKind::Integer, &Marks::ShadowOffset},
    {"angleShadow", ValueKind::Integer, &Marks::ShadowAngle},
    {"shadowOffsetX", ValueKind::Integer, &Marks::ShadowOffsetX, 3},
    {"shadowOffsetY", ValueKind::Integer, &Marks::ShadowOffsetY, 3},
    {"shadowRadius", ValueKind::Integer, &Marks::ShadowRadius, 3},
};

template <class T, class Record>
auto& Field(Record& m, T Marks::*member) {
    return m.*member;
}
template <class T, class Record>
auto& Field(Record& m, T FontSpec::*member) {
    return m.Font.*member;
}

// A key's kind follows from its member, so a row cannot name a kind its value does not have.
template <class Member>
constexpr ValueKind KindOf() {
    if constexpr (std::is_same_v<Member, FontStyleWord>) {
        return ValueKind::Text;
    } else {
        using T = std::remove_cvref_t<decltype(Field(std::declval<Marks&>(), Member{}))>;
        if constexpr (std::is_same_v<T, std::string>) return ValueKind::Text;
        else if constexpr (std::is_same_v<T, bool>) return ValueKind::Boolean;
        else if constexpr (std::is_same_v<T, Color>) return ValueKind::Color;
        else return ValueKind::Integer;
    }
}
static_assert(std::ranges::all_of(kKeys, [](const ProjectKey& key) {
    return std::visit([&]<class Member>(Member) { return KindOf<Member>() == key.kind; }, key.member);
}));

KeyValue ValueOf(const ProjectKey& key, const Marks& m) {
    return std::visit(
        [&]<class Member>(Member member) -> KeyValue {
            if constexpr (std::is_same_v<Member, FontStyleWord>) {
                return {key.name, key.kind, StyleWord(m.Font)};
            } else {
                const auto& v = Field(m, member);
                using T = std::remove_cvref_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) return {key.name, key.kind, v};
                else if constexpr (std::is_same_v<T, bool>) return {key.name, key.kind, v ? "1" : "0", v};
                else if constexpr (std::is_same_v<T, Color>)
                    return {key.name, key.kind, ini::ColorToString(v), std::int64_t(v)};
                else return {key.name, key.kind, std::to_string(v), std::int64_t(v)};
            }
        },
        key.member);
}

void ReadKey(const ProjectKey& key, const ini::Profile& p, const std::string& section, Marks& m) {
    std::visit(
        [&]<class Member>(Member member) {
            if constexpr (std::is_same_v<Member, FontStyleWord>) {
                // Style words are compared exactly; anything else leaves a new font's regular style.
                const std::string style = ReadText(p, section, key.name);
                m.Font.bold = style == "fsBold" || style == "fsBold fsItalic";
                m.Font.italic = style == "fsItalic" || style == "fsBold fsItalic";
            } else {
                auto& v = Field(m, member);
                using T = std::remove_cvref_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) v = ReadText(p, section, key.name);
                else if constexpr (std::is_same_v<T, bool>) v = p.ReadBool(section, key.name, false);
                else if constexpr (std::is_same_v<T, Color>) v = ReadColor(p, section, key.name);
                // The brush style: "0" is solid, anything else clear; a missing one reads "0".
                else if constexpr (std::is_same_v<T, std::uint8_t>)
                    v = p.ReadString(section, key.name, "0") == "0" ? 0 : 1;
                else v = p.ReadInteger(section, key.name, key.missing);
            }
        },
        key.member);
}

}  // namespace

std::vector<KeyValue> MarkValues(const Marks& m) {
    std::vector<KeyValue> out;
    out.reserve(std::size(kKeys));
    for (const ProjectKey& key : kKeys) out.push_back(ValueOf(key, m));
    return out;
}

MarksList ReadProject(const ini::Profile& p) {
    MarksList list;
    for (const std::string& section : p.Sections()) {
        Marks m;
        m.Name = section;
        for (const ProjectKey& key : kKeys) ReadKey(key, p, section, m);
        list.push_back(std::move(m));
    }
    return list;
}

MarksList LoadProject(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Error("Cannot open project " + path.string() + ": " +
                    (std::filesystem::exists(path, ec) ? "not a file" : "no such file"));
    return ReadProject(ini::Profile::Load(path));
}

std::vector<std::string> SectionNames(const MarksList& list) {
    std::vector<std::string> names;
    std::set<std::string> taken;  // lower case: section names match without regard to case
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string name = list[i].Name;
        for (char& c : name)
            if (c == '\r' || c == '\n') c = ' ';
            else if (c == ']') c = ')';
        name = TrimBlanks(name);
        if (name.empty()) name = "Watermark " + std::to_string(i + 1);
        std::string unique = name;
        for (int n = 2; taken.contains(LowerAscii(unique)); ++n) unique = name + " (" + std::to_string(n) + ")";
        taken.insert(LowerAscii(unique));
        names.push_back(std::move(unique));
    }
    return names;
}

ini::Profile WriteProject(const MarksList& list, std::vector<std::string>* namesOut) {
    const std::vector<std::string> names = SectionNames(list);
    ini::Profile profile;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const KeyValue& kv : MarkValues(list[i]))
            profile.Write(names[i], kv.key, kv.kind == ValueKind::Text ? FileValue(kv.text) : kv.text);
    if (namesOut) *namesOut = names;
    return profile;
}

std::vector<std::string> SaveProject(const MarksList& list, const std::filesystem::path& path) {
    std::vector<std::string> names;
    // A fresh profile: the file holds the current list only. Saved beside, then renamed over.
    WriteProject(list, &names).Save(path);
    return names;
}

namespace {

namespace fs = std::filesystem;

// "C:\...", "C:/..." or "\\server\share\...": what the Windows program stores for a picture.
bool IsWindowsAbsolute(std::string_view p) {
    return (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') ||
           p.starts_with("\\\\");
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Where a picture stored by another computer is looked for by its name: beside the project, in a
// "library" folder there, in the "library" folder beside the projects folder (the program folder's
// layout), and in the program's own library (beside it or installed).
std::vector<fs::path> PictureFolders(const fs::path& projectDir) {
    std::vector<fs::path> folders = {projectDir, projectDir / "library", projectDir.parent_path() / "library"};
    const fs::path exe = ExecutablePath();
    if (!exe.empty()) folders.push_back(LocateDataFolder(exe).path / "library");
    return folders;
}

std::optional<fs::path> FindPicture(const std::string& stored, const fs::path& projectDir) {
    if (!IsWindowsAbsolute(stored)) {
        std::string portable = stored;
        std::replace(portable.begin(), portable.end(), '\\', '/');
        const fs::path picture(portable);
        if (picture.is_absolute()) return std::nullopt;
        const fs::path beside = (projectDir / picture).lexically_normal();
        if (Exists(beside)) return beside;
        if (Exists(picture) && portable != stored) return picture;  // relative to the working folder
        return std::nullopt;
    }
    if (Exists(stored)) return std::nullopt;  // a file of that very name is here
    // Another computer's path: the same file name where this program keeps pictures.
    const std::string name = stored.substr(stored.find_last_of("/\\") + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    for (const fs::path& folder : PictureFolders(projectDir))
        if (Exists(folder / name)) return (folder / name).lexically_normal();
    return std::nullopt;
}

}  // namespace

void ResolvePicturePaths(MarksList& list, const std::filesystem::path& projectPath) {
    const std::filesystem::path projectDir = projectPath.parent_path();
    for (Marks& m : list) {
        if (m.Type != "image" || m.Picture.empty()) continue;
        // Not found: the stored text stays, so loading fails naming the path the project holds.
        if (auto found = FindPicture(m.Picture, projectDir)) m.Picture = found->string();
    }
}

}  // namespace velmora::marks
