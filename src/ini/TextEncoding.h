#pragma once
// The program's files are UTF-8; older files written in the Windows ANSI code page are read as
// Windows-1252, so their accented characters survive instead of becoming invalid text.
#include <string>
#include <string_view>

namespace velmora::ini {

bool IsValidUtf8(std::string_view text);
// UTF-16 with a byte order mark is decoded; a UTF-8 byte order mark is dropped; otherwise `text`
// is kept when it is valid UTF-8 and decoded as Windows-1252 when it is not.
std::string ToUtf8(std::string_view text);
// The longest prefix of at most `maxChars` characters, never splitting a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars);

}  // namespace velmora::ini
