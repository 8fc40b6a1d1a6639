#pragma once
// The one small interface every format file implements. Decoders work on bytes in memory and
// throw Error carrying only the reason; Codecs.cpp adds the file name. C libraries' error paths
// are turned into that Error inside each format file and never leave it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/Codecs.h"

namespace velmora::codecs {

using Bytes = std::span<const std::uint8_t>;
using ByteBuffer = std::vector<std::uint8_t>;

// A format file declares its codec: what it is called, which file extensions are its own, and
// what it can do. Codecs.cpp lists the codecs; the extension lookups and ImageFormats() follow
// from these declarations.
struct Codec {
    const char* name;                         // short name, as in ImageMetadata::format
    const char* formatName;                   // as a user knows it: "JPEG", "JPEG 2000"
    std::span<const char* const> extensions;  // lower case, without dot; each belongs to one codec
    bool (*sniff)(Bytes bytes);                                          // null: no signature
    LoadedImage (*decode)(Bytes bytes);                                  // null: cannot read
    ByteBuffer (*encode)(const Bitmap& image, const SaveOptions& opts);  // null: cannot write
};

// Throws Error(reason); the caller names the file.
[[noreturn]] void Fail(const std::string& reason);

inline bool StartsWith(Bytes b, std::string_view sig) {
    if (b.size() < sig.size()) return false;
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (b[i] != std::uint8_t(sig[i])) return false;
    return true;
}

// Each format file defines exactly one of these.
extern const Codec kJpegCodec, kPngCodec, kGifCodec, kTiffCodec, kBmpCodec, kTgaCodec, kJp2Codec,
    kPnmCodec, kWebpCodec;

// Finds a codec by its short name ("bmp", "jpeg", ...); null when unknown.
const Codec* FindCodec(std::string_view name);
// Decodes with one named codec, bypassing the signature check (fuzzing and tests).
LoadedImage DecodeWith(std::string_view codecName, Bytes bytes);

// JPEG decoded at the smallest DCT scale (n/8) that still fills a viewWidth × viewHeight view as
// much as the full image would; fullWidth × fullHeight receive the whole image's upright size.
LoadedImage DecodeJpegForView(Bytes bytes, int viewWidth, int viewHeight, int& fullWidth, int& fullHeight);

// Splits interleaved RGBA rows into the bitmap's RGB rows and alpha plane.
void SplitRgba(const std::uint8_t* rgba, Bitmap& out);
// Interleaves a bitmap row as RGBA (alpha 255 without an alpha plane).
void JoinRgbaRow(const Bitmap& image, int y, std::uint8_t* rgba);

}  // namespace velmora::codecs
