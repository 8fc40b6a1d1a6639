/*
 * Implements the program's single text-to-integer conversion. It skips leading blanks, reads an
 * optional sign and hexadecimal prefix, then adds up digits in 64 bits and checks the range after
 * every digit, so an overflow is caught before it can wrap.
 */
#include "Numbers.h"

namespace velmora::ini {

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with nothing after it, such as "-" or "$", fails here, and so does empty or
    // all-blank text.
    if (i >= text.size()) return std::nullopt;
    // Hexadecimal takes the full 32 bits (so "$FFFFFFFF" is -1, as colour values need);
    // decimal must stay within the signed range.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit) return std::nullopt;
    }
    std::uint32_t bits = std::uint32_t(value);
    // Negation is done in unsigned arithmetic: "-2147483648" adds up to 0x80000000, which negates
    // to itself and is returned as the minimum int32, and "-$10" gives -16.
    if (negative) bits = 0u - bits;
    return std::int32_t(bits);
}

}  // namespace velmora::ini
