#include "marks/Project.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <system_error>

#include "ini/ColorText.h"
#include "ini/Error.h"
#include "ini/Settings.h"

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

ValueKind KindOfKey(const std::string& key) {
    static const std::set<std::string> texts = {"Type", "Font Name", "Font Style", "Text String", "Picture",
                                                "Position"};
    static const std::set<std::string> colors = {"Font Color", "Brush Color", "OutlineColor", "VolumeColor",
                                                 "ShadowColor"};
    static const std::set<std::string> booleans = {"flipH", "flipV", "background", "outline", "volume",
                                                   "shadow"};
    if (texts.contains(key)) return ValueKind::Text;
    if (colors.contains(key)) return ValueKind::Color;
    if (booleans.contains(key)) return ValueKind::Boolean;
    return ValueKind::Integer;
}

std::string StyleWord(const FontSpec& f) {
    if (f.bold && f.italic) return "fsBold fsItalic";
    if (f.bold) return "fsBold";
    if (f.italic) return "fsItalic";
    return "";
}

std::vector<KeyValue> MarkValues(const Marks& m) {
    std::vector<KeyValue> out;
    out.reserve(35);
    const auto text = [&](const char* k, const std::string& v) { out.push_back({k, ValueKind::Text, v, 0}); };
    const auto integer = [&](const char* k, std::int64_t v) {
        out.push_back({k, ValueKind::Integer, std::to_string(v), v});
    };
    const auto boolean = [&](const char* k, bool v) { out.push_back({k, ValueKind::Boolean, v ? "1" : "0", v}); };
    const auto color = [&](const char* k, Color v) {
        out.push_back({k, ValueKind::Color, ini::ColorToString(v), std::int64_t(v)});
    };
    text("Type", m.Type);
    text("Font Name", m.Font.face);
    text("Font Style", StyleWord(m.Font));
    integer("Font Size", m.Font.sizePoints);
    color("Font Color", m.Font.color);
    integer("Font Opacity", m.FontOpacity);
    integer("Brush Style", m.BrushStyle);
    color("Brush Color", m.BrushColor);
    text("Text String", m.TextString);
    text("Picture", m.Picture);
    text("Position", m.Position);
    integer("angle", m.Angle);
    boolean("flipH", m.FlipH);
    boolean("flipV", m.FlipV);
    integer("Position Type", m.PositionType);
    integer("Offset X", m.OffsetX);
    integer("Offset Y", m.OffsetY);
    integer("Tile Space X", m.TileSpaceX);
    integer("Tile Space Y", m.TileSpaceY);
    integer("Auto Fit Size", m.AutoFitSize);
    boolean("background", m.Background);
    boolean("outline", m.Outline);
    color("OutlineColor", m.OutlineColor);
    integer("sizeOutline", m.OutlineSize);
    boolean("volume", m.Volume);
    color("VolumeColor", m.VolumeColor);
    integer("sizeVolume", m.VolumeSize);
    integer("angleVolume", m.VolumeAngle);
    boolean("shadow", m.Shadow);
    color("ShadowColor", m.ShadowColor);
    integer("offsetShadow", m.ShadowOffset);
    integer("angleShadow", m.ShadowAngle);
    integer("shadowOffsetX", m.ShadowOffsetX);
    integer("shadowOffsetY", m.ShadowOffsetY);
    integer("shadowRadius", m.ShadowRadius);
    return out;
}

MarksList ReadProject(const ini::Profile& p) {
    MarksList list;
    for (const std::string& section : p.Sections()) {
        Marks m;
        m.Name = section;
        m.Type = ReadText(p, section, "Type");
        m.Font.face = ReadText(p, section, "Font Name");
        // Style words are compared exactly; anything else leaves a new font's regular style.
        const std::string style = ReadText(p, section, "Font Style");
        m.Font.bold = style == "fsBold" || style == "fsBold fsItalic";
        m.Font.italic = style == "fsItalic" || style == "fsBold fsItalic";
        m.Font.sizePoints = p.ReadInteger(section, "Font Size", 0);
        m.Font.color = ReadColor(p, section, "Font Color");
        m.FontOpacity = p.ReadInteger(section, "Font Opacity", 0);
        const std::string brush = p.ReadString(section, "Brush Style", "0");
        m.BrushStyle = brush == "0" ? 0 : 1;
        m.BrushColor = ReadColor(p, section, "Brush Color");
        m.TextString = ReadText(p, section, "Text String");
        m.Picture = ReadText(p, section, "Picture");
        m.Position = ReadText(p, section, "Position");
        m.PositionType = p.ReadInteger(section, "Position Type", 0);
        m.OffsetX = p.ReadInteger(section, "Offset X", 0);
        m.OffsetY = p.ReadInteger(section, "Offset Y", 0);
        m.TileSpaceX = p.ReadInteger(section, "Tile Space X", 0);
        m.TileSpaceY = p.ReadInteger(section, "Tile Space Y", 0);
        m.AutoFitSize = p.ReadInteger(section, "Auto Fit Size", 0);
        m.Background = p.ReadBool(section, "background", false);
        m.Angle = p.ReadInteger(section, "angle", 0);
        m.FlipH = p.ReadBool(section, "flipH", false);
        m.FlipV = p.ReadBool(section, "flipV", false);
        m.Outline = p.ReadBool(section, "outline", false);
        m.OutlineColor = ReadColor(p, section, "OutlineColor");
        m.OutlineSize = p.ReadInteger(section, "sizeOutline", 0);
        m.Volume = p.ReadBool(section, "volume", false);
        m.VolumeColor = ReadColor(p, section, "VolumeColor");
        m.VolumeSize = p.ReadInteger(section, "sizeVolume", 0);
        m.VolumeAngle = p.ReadInteger(section, "angleVolume", 0);
        m.Shadow = p.ReadBool(section, "shadow", false);
        m.ShadowColor = ReadColor(p, section, "ShadowColor");
        m.ShadowOffset = p.ReadInteger(section, "offsetShadow", 0);
        m.ShadowAngle = p.ReadInteger(section, "angleShadow", 0);
        m.ShadowOffsetX = p.ReadInteger(section, "shadowOffsetX", 3);
        m.ShadowOffsetY = p.ReadInteger(section, "shadowOffsetY", 3);
        m.ShadowRadius = p.ReadInteger(section, "shadowRadius", 3);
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
// layout), and in the program's own library.
std::vector<fs::path> PictureFolders(const fs::path& projectDir) {
    std::vector<fs::path> folders = {projectDir, projectDir / "library", projectDir.parent_path() / "library"};
    const fs::path exe = ini::ExecutablePath();
    if (!exe.empty()) folders.push_back(exe.parent_path() / "library");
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
