#pragma once
// The one text-to-integer rule of the program's files and edits: leading blanks, an optional
// sign, "$", "x", "X", "0x" or "0X" for hexadecimal, digits to the end of the text, 32-bit range.
// Anything else (empty text, trailing blanks, overflow) is a conversion error: nullopt.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::ini {

std::optional<std::int32_t> ParseInteger(std::string_view text);

inline std::int32_t IntegerOr(std::string_view text, std::int32_t fallback) {
    auto value = ParseInteger(text);
    return value ? *value : fallback;
}

}  // namespace velmora::ini
