/*
 * Holds an INI file as a list of sections, each with its raw header and raw lines, so Serialize
 * gives back untouched text and comments as they were read. Parse splits the text into lines and
 * marks each line with a name before "=" as a key line; reads and writes then scan the lines of
 * one section. index_ maps each lower-cased section name to the first section of that name and is
 * rebuilt whenever sections_ shifts, as EraseSection does. Section 0 is always present, holds the
 * lines before the first header and is never indexed.
 */
#include "Profile.h"

#include <unordered_set>
#include <utility>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "Numbers.h"
#include "TextEncoding.h"

namespace velmora::ini {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}


// A line break inside a written name or value would start a new key or section in the file.
std::string SingleLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Section and key names match without regard to the case of ASCII letters.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Only called for key lines, so an "=" exists and the value starts after the first one. Example:
// the line ` Title = "a=b" ` gives a=b, while a mismatched pair such as "abc' is kept as it is;
// the cut counts UTF-8 characters, not bytes.
std::string ValueOf(std::string_view line) {
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(Utf8Prefix(value, Profile::kMaxValueLength));
}

}  // namespace

// exists with an error code returns false when the check itself fails, so that case also gives an
// empty profile.
Profile Profile::Load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Profile();
    return Parse(ReadWholeFile(path));
}

Profile Profile::Parse(std::string_view raw) {
    // The converted text lives in this local string; every view below points into it and is copied
    // into owned strings before Parse returns.
    std::string text = ToUtf8(raw);
    std::string_view rest = text;

    Profile profile;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            rest = {};
        } else {
            // CR LF, a lone CR and a lone LF each end one line, so "a\r\nb" gives the lines "a"
            // and "b" with no empty line between them.
            std::size_t skip = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
            rest.remove_prefix(end + skip);
        }
        std::string_view trimmed = Trim(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            std::string_view name = trimmed.substr(1);
            // The name runs to the first "]", or to the end when there is none: "[ Main ] x" and
            // "[Main" both give "Main".
            name = name.substr(0, name.find(']'));
            profile.sections_.push_back(Section{std::string(Trim(name)), std::string(line), {}});
            profile.IndexSection(profile.sections_.size() - 1);
            continue;
        }
        // Comments, blank lines and other non-key lines keep their raw text so Serialize writes
        // them back.
        Line entry{std::string(line), {}, false};
        std::size_t eq = trimmed.find('=');
        if (!trimmed.empty() && trimmed.front() != ';' && eq != std::string_view::npos) {
            std::string_view key = Trim(trimmed.substr(0, eq));
            if (!key.empty()) {
                entry.key = std::string(key);
                entry.isKey = true;
            }
        }
        // back() always exists, since sections_ starts with one element.
        profile.sections_.back().lines.push_back(std::move(entry));
    }
    return profile;
}

// try_emplace leaves an existing entry alone, so a repeated section name keeps pointing at its
// first section.
void Profile::IndexSection(std::size_t i) { index_.try_emplace(Folded(sections_[i].name), i); }

const Profile::Section* Profile::FindSection(std::string_view name) const {
    const auto it = index_.find(Folded(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

Profile::Section* Profile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::vector<std::string> Profile::Sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < sections_.size(); ++i)
        if (FindSection(sections_[i].name) == &sections_[i]) names.push_back(sections_[i].name);
    return names;
}

bool Profile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::vector<std::string> Profile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section)) {
        std::unordered_set<std::string> seen;
        for (const Line& line : s->lines)
            if (line.isKey && seen.insert(Folded(line.key)).second) keys.push_back(line.key);
    }
    return keys;
}

std::optional<std::string> Profile::Read(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const Line& line : s->lines)
        if (line.isKey && SameIgnoringCase(line.key, key)) return ValueOf(line.text);
    return std::nullopt;
}

std::string Profile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto value = Read(section, key);
    return value ? *value : std::string(fallback);
}

std::int32_t Profile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
    auto value = Read(section, key);
    return value ? IntegerOr(*value, fallback) : fallback;
}

bool Profile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Example: "2" and "-1" are true, "0" is false, and "yes" does not convert, giving the
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void Profile::Write(std::string_view section, std::string_view key, std::string_view value) {
    const std::string name = SingleLine(section);
    const std::string keyText = SingleLine(key);
    std::string lineText = keyText + "=" + SingleLine(value);
    // The section is found and created by its single-line form, the same form that is written to
    // the file.
    Section* s = FindSection(name);
    if (!s) {
        sections_.push_back(Section{name, "[" + name + "]", {}});
        IndexSection(sections_.size() - 1);
        s = &sections_.back();
    }
    for (Line& line : s->lines) {
        if (line.isKey && SameIgnoringCase(line.key, keyText)) {
            // Only the first matching line changes; later duplicates stay in the file but are
            // never read.
            line.text = std::move(lineText);
            return;
        }
    }
    // A new key goes after the section's last non-blank line, before any blank separator lines.
    auto at = s->lines.end();
    while (at != s->lines.begin() && Trim(std::prev(at)->text).empty()) --at;
    // Example: with the lines "a=1", "", "" the new key goes in at position 1, leaving both blank
    // lines after it.
    s->lines.insert(at, Line{std::move(lineText), keyText, true});
}

void Profile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    Write(section, key, std::to_string(value));
}

void Profile::WriteBool(std::string_view section, std::string_view key, bool value) {
    Write(section, key, value ? "1" : "0");
}

void Profile::EraseSection(std::string_view section) {
    const auto it = index_.find(Folded(section));
    if (it == index_.end()) return;
    // Only the first section of that name is erased; later sections of the same name remain.
    sections_.erase(sections_.begin() + std::ptrdiff_t(it->second));
    // Indexes past the erased one moved, and a later section of the same name now counts.
    index_.clear();
    for (std::size_t i = 1; i < sections_.size(); ++i) IndexSection(i);
}

std::string Profile::Serialize() const {
    std::string out;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // Section 0 has no header line to write. Every line gets CR LF, so lone LF or CR line ends
        // become CR LF and a last line without a break gains one.
        if (i > 0) out += sections_[i].header + "\r\n";
        for (const Line& line : sections_[i].lines) out += line.text + "\r\n";
    }
    return out;
}

void Profile::Save(const std::filesystem::path& path) const {
    try {
        WriteFileAtomically(path, Serialize());
    } catch (const Error& e) {
        // "Cannot write PATH: reason" becomes the wording users know from profile files.
        std::string_view detail = e.what();
        constexpr std::string_view prefix = "Cannot write ";
        if (detail.starts_with(prefix)) detail.remove_prefix(prefix.size());
        // Example: "Cannot write P: reason" becomes "Unable to write to P: reason"; a message
        // without that prefix is kept whole after the new wording. Exceptions other than Error
        // pass through unchanged.
        throw Error("Unable to write to " + std::string(detail));
    }
}

}  // namespace velmora::ini
