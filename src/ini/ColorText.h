#pragma once
// Colour text of the program's files: one of sixteen names, or "$" and eight upper-case
// hexadecimal digits. Reading also takes the system colour names, clNone, decimal and "$" hex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::ini {

std::string ColorToString(std::uint32_t color);
std::optional<std::uint32_t> StringToColor(std::string_view text);

}  // namespace velmora::ini
