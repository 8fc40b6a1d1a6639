/*
 * Converts colour values to and from the text used in the program's files. Writing looks the value
 * up among the sixteen plain colour names and otherwise prints "$" and eight hex digits, so system
 * colours are always written as hex. Reading tries, in order, the plain names, the system names,
 * clNone and finally the shared integer rule from Numbers, all names matched without regard to
 * ASCII letter case.
 */
#include "ColorText.h"

#include <array>
#include <cstdio>

#include "Numbers.h"
#include "TextEncoding.h"

namespace velmora::ini {

namespace {

struct NamedColor {
    const char* name;
    std::uint32_t value;
};

// COLORREF order: 0x00BBGGRR.
constexpr std::array<NamedColor, 16> kPlainColors{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
}};

// System colours stand for 0x80000000 + their index.
constexpr std::array<const char*, 25> kSystemColors{
    "clScrollBar",   "clBackground",   "clActiveCaption", "clInactiveCaption", "clMenu",
    "clWindow",      "clWindowFrame",  "clMenuText",      "clWindowText",      "clCaptionText",
    "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight",      "clHighlightText",
    "clBtnFace",     "clBtnShadow",    "clGrayText",      "clBtnText",         "clInactiveCaptionText",
    "clBtnHighlight", "cl3DDkShadow",  "cl3DLight",       "clInfoText",        "clInfoBk",
};


}  // namespace

std::string ColorToString(std::uint32_t color) {
    for (const auto& named : kPlainColors)
        if (named.value == color) return named.name;
    // Example: 0x80000005 is written as "$80000005", and StringToColor reads that back through the
    // hex rule to the same value; sixteen bytes hold the nine characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", unsigned(color));
    return text;
}

std::optional<std::uint32_t> StringToColor(std::string_view text) {
    for (const auto& named : kPlainColors)
        if (SameIgnoringCase(text, named.name)) return named.value;
    for (std::size_t i = 0; i < kSystemColors.size(); ++i)
        if (SameIgnoringCase(text, kSystemColors[i])) return 0x80000000u + std::uint32_t(i);
    if (SameIgnoringCase(text, "clNone")) return 0x1FFFFFFFu;
    if (auto value = ParseInteger(text)) return std::uint32_t(*value);
    return std::nullopt;
}

}  // namespace velmora::ini
