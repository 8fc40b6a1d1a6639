#pragma once
// The program's files are UTF-8; older files written in a Windows ANSI code page are read as
// Windows-1251 (Cyrillic) or Windows-1252 (Western), told apart by their bytes, so their letters
// survive instead of becoming invalid or garbled text.
#include <string>
#include <string_view>

namespace velmora::ini {

bool IsValidUtf8(std::string_view text);
// Length of the valid UTF-8 sequence starting at text[i] (1..4), or 0 when the bytes there are
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);
// Names in profile files match without regard to the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// UTF-16 with a byte order mark is decoded; a UTF-8 byte order mark is dropped; otherwise `text`
// is kept when it is valid UTF-8 and decoded as Windows-1251 or Windows-1252 when it is not.
std::string ToUtf8(std::string_view text);
// The longest prefix of at most `maxChars` characters, never splitting a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars);

}  // namespace velmora::ini
