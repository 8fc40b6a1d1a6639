/*
 * Picks a codec from a fixed table and wraps every read and write so that its errors name the
 * file. A load reads the whole regular file into memory and picks the decoder by signature, then
 * by extension. RunDecoder runs it and stamps the format name, and extra frames are reported once
 * per name through the installed note handler. Saving encodes fully in memory, by the target's
 * extension, before any file is opened.
 */
#include "codecs/Codecs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

#include "codecs/CodecInternal.h"
#include "base/AtomicFile.h"
#include "base/Error.h"

namespace velmora {
namespace codecs {

void Fail(const std::string& reason) { throw Error(reason); }

namespace {

// Every codec, in the order their signatures are tried: those with one first, TGA (none) last.
// ImageFormats() lists them in this order too.
constexpr std::array<const Codec*, 9> kCodecs = {&kJpegCodec, &kPngCodec,  &kGifCodec,
                                                  &kTiffCodec, &kBmpCodec,  &kJp2Codec,
                                                  &kPnmCodec,  &kWebpCodec, &kTgaCodec};

// Strips one leading dot and lower-cases ASCII letters only: ".JPG" gives "jpg", "..png" gives
// ".png", and other bytes pass through unchanged.
std::string NormalizeExtension(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    std::string out(ext);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Takes the text after the last dot, but only when that dot lies after the last slash or
// backslash: "a/photo.JPG" gives "jpg", "dir.v2/file" gives "", and "x.tar.gz" gives "gz".
std::string ExtensionOf(std::string_view name) {
    auto slash = name.find_last_of("/\\");
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return NormalizeExtension(name.substr(dot));
}

const Codec* CodecForExtension(std::string_view ext) {
    const std::string e = NormalizeExtension(ext);
    for (const Codec* c : kCodecs)
        for (const char* own : c->extensions)
            if (e == own) return c;
    return nullptr;
}

// The format name is set here rather than in each decoder, so every path through RunDecoder
// reports it the same way.
LoadedImage RunDecoder(const Codec& codec, Bytes bytes) {
    LoadedImage image = codec.decode(bytes);
    image.metadata.format = codec.name;
    return image;
}

std::atomic<ImageNoteHandler> g_noteHandler{nullptr};

// A file loaded again (a picture watermark in every worker, a preview) is noted only once. A note
// that cannot be passed on never fails the load it describes.
void Note(const std::string& name, const std::string& text) noexcept {
    ImageNoteHandler handler = g_noteHandler.load();
    if (!handler) return;
    // The noted set lasts for the whole process and is never cleared; the lock guards only the
    // set, and the handler runs outside it.
    static std::mutex mutex;
    static std::unordered_set<std::string> noted;
    try {
        {
            std::lock_guard lock(mutex);
            // The name is recorded before the handler runs, so a handler that throws is not called
            // again for that name.
            if (!noted.insert(name).second) return;
        }
        handler("note " + name + ": " + text);
    } catch (...) {
    }
}

void NoteExtraFrames(const LoadedImage& image, const std::string& name) {
    if (image.frames > 1) Note(name, "first of " + std::to_string(image.frames) + " frames kept");
}

}  // namespace

const Codec* FindCodec(std::string_view name) {
    for (const Codec* c : kCodecs)
        if (name == c->name) return c;
    return nullptr;
}

LoadedImage DecodeWith(std::string_view codecName, Bytes bytes) {
    const Codec* codec = FindCodec(codecName);
    // A known codec that cannot decode fails the same way as an unknown name.
    if (!codec || !codec->decode) Fail("no decoder named " + std::string(codecName));
    return RunDecoder(*codec, bytes);
}

// rgba must hold four bytes for each of out's PixelCount() pixels, in out's pixel order; out's
// size must already be set, as only the alpha plane is allocated here.
void SplitRgba(const std::uint8_t* rgba, Bitmap& out) {
    out.AllocateAlpha();
    std::uint8_t* rgb = out.Data();
    std::uint8_t* alpha = out.AlphaData();
    for (std::size_t i = 0, n = out.PixelCount(); i < n; ++i, rgba += 4, rgb += 3) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        alpha[i] = rgba[3];
    }
    DropOpaqueAlpha(out);
}

void JoinRgbaRow(const Bitmap& image, int y, std::uint8_t* rgba) {
    const std::uint8_t* rgb = image.Row(y);
    const std::uint8_t* alpha = image.HasAlpha() ? image.AlphaRow(y) : nullptr;
    for (int x = 0; x < image.Width(); ++x, rgb += 3, rgba += 4) {
        rgba[0] = rgb[0];
        rgba[1] = rgb[1];
        rgba[2] = rgb[2];
        rgba[3] = alpha ? alpha[x] : 255;
    }
}

}  // namespace codecs

using namespace codecs;

namespace {
// The codec that reads `bytes`: by signature, else by the name's extension.
const Codec& ReaderOf(Bytes bytes, const std::string& name) {
    // Checked first so that an empty buffer never reaches a sniffer and is never matched by its
    // extension alone.
    if (bytes.empty()) Fail("the file is empty");
    const Codec* codec = nullptr;
    for (const Codec* c : kCodecs)
        if (!codec && c->sniff && c->decode && c->sniff(bytes)) codec = c;
    // Only content that no sniffer claims falls back to the name, and that is the only way a TGA
    // file is chosen.
    if (!codec) codec = CodecForExtension(ExtensionOf(name));
    if (!codec || !codec->decode) Fail("not an image in a format this program reads");
    return *codec;
}

// Runs a read, naming the file in whatever error it ends with.
template <typename Read>
auto ReadNamed(const std::string& name, Read read) {
    try {
        // Only bad_alloc and Error are rewrapped; other exceptions pass through unchanged.
        return read();
    } catch (const std::bad_alloc&) {
        throw Error("Cannot read {1}: {2}", {name, "not enough memory"});
    } catch (const Error& e) {
        throw Error("Cannot read {1}: {2}", {name, e.what()});
    }
}
}  // namespace

LoadedImage LoadImageMemory(std::span<const std::uint8_t> bytes, std::string_view nameHint) {
    std::string name(nameHint);
    LoadedImage image = ReadNamed(name, [&] { return RunDecoder(ReaderOf(bytes, name), bytes); });
    // Runs only after a successful decode, so a failed load leaves no note.
    NoteExtraFrames(image, name);
    return image;
}

namespace {
// Larger files are refused before reading: no image within the pixel limit needs more.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(4) << 30;

// Only a regular file is opened: a FIFO or a device fails at once instead of blocking the run.
std::vector<std::uint8_t> ReadImageBytes(const std::filesystem::path& path) {
    std::uint64_t size = 0;
    FilePtr f = OpenRegularFile(path, size);
    // The size comes from OpenRegularFile, before any byte is read or allocated.
    if (size > kMaxFileBytes) throw Error("Cannot read {1}: {2}", {path.string(), "the file is too large"});
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    // An empty file skips fread and yields an empty vector, which ReaderOf then rejects as empty.
    std::size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.get());
    if (got != data.size())
        throw Error("Cannot read {1}: {2}", {path.string(), std::strerror(std::ferror(f.get()) ? errno : EIO)});
    return data;
}
}  // namespace

LoadedImage LoadImageFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> data = ReadImageBytes(path);
    return LoadImageMemory(data, path.string());
}

ImageForView LoadImageForSize(const std::filesystem::path& path, int maxWidth, int maxHeight) {
    const std::vector<std::uint8_t> data = ReadImageBytes(path);
    const std::string name = path.string();
    ImageForView result = ReadNamed(name, [&] {
        ImageForView read;
        const Codec& codec = ReaderOf(data, name);
        // Only JPEG is decoded at a reduced scale; every other codec decodes the whole image and
        // leaves width at 0.
        if (&codec != &kJpegCodec) {
            read.image = RunDecoder(codec, data);
        } else {
            read.image = DecodeJpegForView(data, maxWidth, maxHeight, read.width, read.height);
            // RunDecoder is bypassed on this path, so the format name is stamped here.
            read.image.metadata.format = codec.name;
        }
        return read;
    });
    // Zero means the decode was full size, so the bitmap's own size is the whole image's size.
    if (result.width == 0) {
        result.width = result.image.bitmap.Width();
        result.height = result.image.bitmap.Height();
    }
    NoteExtraFrames(result.image, name);
    return result;
}

std::vector<std::uint8_t> EncodeImage(const Bitmap& image, std::string_view extension,
                                      const SaveOptions& options) {
    const Codec* codec = CodecForExtension(extension);
    if (!codec || !codec->encode)
        Fail("\"" + NormalizeExtension(extension) + "\" names no image format this program writes");
    // The extension is checked first, so an unknown extension is reported even for an empty image.
    if (image.Empty()) Fail("the image is empty");
    return codec->encode(image, options);
}

void SaveImageFile(const Bitmap& image, const std::filesystem::path& path, const SaveOptions& options) {
    std::vector<std::uint8_t> encoded;
    try {
        encoded = EncodeImage(image, ExtensionOf(path.string()), options);
    } catch (const std::bad_alloc&) {
        throw Error("Cannot write {1}: {2}", {path.string(), "not enough memory"});
    } catch (const Error& e) {
        throw Error("Cannot write {1}: {2}", {path.string(), e.what()});
    }
    // Encoding happens before the file is touched, so an encoder failure leaves nothing behind.
    AtomicFile file(path);
    file.Write(encoded.data(), encoded.size());
    file.Commit();
}

namespace {
std::vector<ImageFormat> MakeFormats() {
    std::vector<ImageFormat> formats;
    for (const Codec* c : kCodecs) {
        std::vector<std::string> extensions(c->extensions.begin(), c->extensions.end());
        formats.push_back({c->formatName, std::move(extensions), c->decode != nullptr, c->encode != nullptr});
    }
    return formats;
}
}  // namespace

std::span<const ImageFormat> ImageFormats() {
    // Built once, on the first call, with thread-safe initialization; the returned span stays
    // valid for the rest of the program.
    static const std::vector<ImageFormat> formats = MakeFormats();
    return formats;
}

void SetImageNoteHandler(ImageNoteHandler handler) { g_noteHandler.store(handler); }

bool IsWritableExtension(std::string_view extension) {
    const Codec* c = CodecForExtension(extension);
    return c && c->encode;
}

bool IsReadableExtension(std::string_view extension) {
    const Codec* c = CodecForExtension(extension);
    return c && c->decode;
}

}  // namespace velmora
