#pragma once
// Reading and writing image files. Reading picks the decoder by the file's content and falls
// back to the extension; writing picks the encoder by the target's extension, in any letter case.
// Every failure is a velmora::Error naming the file and the reason.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Bitmap.h"

namespace velmora {

// What a source file carries that a result of the same kind should keep.
struct ImageMetadata {
    std::string format;               // short name of the decoder that read it: "jpeg", "png", ...
    std::vector<std::uint8_t> exif;   // JPEG APP1 "Exif\0\0" payload, orientation already applied
    std::vector<std::uint8_t> icc;    // ICC profile
};

struct LoadedImage {
    Bitmap bitmap;  // upright (EXIF / TIFF orientation applied)
    ImageMetadata metadata;
    int frames = 1;  // frames (GIF) or pages (TIFF) the file holds; only the first is read
};

LoadedImage LoadImageFile(const std::filesystem::path& path);
// Decodes bytes already in memory; `nameHint` (a file name) supplies the extension used when the
// content has no known signature, and names the source in error messages and notes.
LoadedImage LoadImageMemory(std::span<const std::uint8_t> bytes, std::string_view nameHint);

// For a view of at most maxWidth × maxHeight pixels (an image larger than that is shown shrunk to
// fit, proportions kept): a JPEG is decoded at the smallest scale of 1/8, 2/8 .. 1 that still gives
// the view every pixel it can show; other formats are decoded whole. `width` × `height` is the
// whole image's upright size, which the bitmap stands for.
struct ImageForView {
    LoadedImage image;
    int width = 0, height = 0;
};
ImageForView LoadImageForSize(const std::filesystem::path& path, int maxWidth, int maxHeight);

// Receives what a user should know about a file that did load ("note PATH: first of N frames
// kept"), once per file name and process. Called on the loading thread, possibly on several at
// once; null (the default) drops notes. Install it before loading starts.
using ImageNoteHandler = void (*)(const std::string& note);
void SetImageNoteHandler(ImageNoteHandler handler);
inline Bitmap LoadBitmap(const std::filesystem::path& path) { return LoadImageFile(path).bitmap; }

struct SaveOptions {
    int jpegQuality = 95;                    // also WebP; clamped to 1..100
    const ImageMetadata* metadata = nullptr; // carried over where the target format can hold it
};

// Writes atomically (beside the target, then renamed over it).
void SaveImageFile(const Bitmap& image, const std::filesystem::path& path, const SaveOptions& options = {});
// Encodes into memory in the format that `extension` names (with or without dot, any case).
std::vector<std::uint8_t> EncodeImage(const Bitmap& image, std::string_view extension,
                                      const SaveOptions& options = {});

struct ImageFormat {
    std::string name;                     // "JPEG", "PNG", ...
    std::vector<std::string> extensions;  // lower case, without dot: {"jpg", "jpeg", "jpe"}
    bool canRead = false;
    bool canWrite = false;
};

std::span<const ImageFormat> ImageFormats();
// True when the extension (with or without dot, any case) names a writable format.
bool IsWritableExtension(std::string_view extension);
// True when the extension names a readable format.
bool IsReadableExtension(std::string_view extension);

}  // namespace velmora
