// GIF through giflib: the first frame on its logical screen (the others are counted, not
// decoded); written as one 256-colour frame. giflib reports errors by return codes, so no longjmp
// is involved, and the callbacks below never let a C++ exception into giflib's C frames.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/CodecInternal.h"
#include "codecs/Quantize.h"

namespace velmora::codecs {

namespace {

// The byte range that giflib reads through ReadBytes. `pos` only moves forward, so once the first
// frame is decoded it marks where giflib stopped, and DecodeGif counts the remaining frames from
// there.
struct Source {
    const std::uint8_t* data;
    std::size_t size, pos;
};

// Negative lengths are read as zero, and the copy is clipped to what is left. For example, asking
// for 10 bytes with 4 left copies 4, returns 4 and leaves `pos` equal to `size`.
int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<Source*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(std::size_t(std::max(length, 0)), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
    return int(n);
}

// Closes a decoder on every exit path from DecodeGif, including the throws from GifFail. Its error
// code is ignored because there is nowhere to report it.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifCloser>;

// ReadBytes comes up short only at the end of the data, so a read failure here means the file ends
// too early.
[[noreturn]] void GifFail(int code) {
    const char* text = GifErrorString(code);
    if (code == D_GIF_ERR_READ_FAILED) text = "the file is truncated";
    Fail(text ? text : "GIF error");
}

bool SniffGif(Bytes b) { return StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"); }

// Frames after the first, counted by walking the block structure that follows it: nothing is
// decoded or kept, so a file of many frames costs one pass over its bytes.
int CountFurtherFrames(Bytes rest) {
    // Counts image descriptors only; extensions are skipped.
    int frames = 0;
    std::size_t p = 0;
    // A chain of sub-blocks is a length byte followed by that many bytes, and a zero length ends
    // it. This returns false when the data runs out first, because `p += n` can move past the end,
    // which stops the loop.
    auto skipSubBlocks = [&] {
        while (p < rest.size()) {
            std::size_t n = rest[p++];
            if (n == 0) return true;
            p += n;
        }
        return false;
    };
    while (p < rest.size()) {
        std::uint8_t introducer = rest[p++];
        if (introducer == 0x21) {  // extension: label, then data blocks
            // Skips the extension label byte that follows the introducer.
            ++p;
            if (!skipSubBlocks()) break;
        } else if (introducer == 0x2C) {  // image: descriptor, local colour table, code size, data
            // The image descriptor after the introducer is 9 bytes: position and size take 2 bytes
            // each, followed by the packed byte.
            if (rest.size() - p < 9) break;
            std::uint8_t packed = rest[p + 8];
            p += 9;
            ++frames;
            // A local colour table holds 3·2^(k+1) bytes, where k is the low three bits of the
            // packed byte. For example, k = 7 gives 768 bytes.
            if (packed & 0x80) p += std::size_t(3) << ((packed & 7) + 1);
            // Skips the LZW minimum code size byte that comes before the image data blocks.
            ++p;
            if (p > rest.size() || !skipSubBlocks()) break;
        } else {
            // Any other byte ends the count with the frames found so far.
            break;  // the trailer, or bytes that are no GIF block
        }
    }
    return frames;
}

LoadedImage DecodeGif(Bytes bytes) {
    Source src{bytes.data(), bytes.size(), 0};
    int error = 0;
    // ReadBytes pulls input from `src`, so `src` must outlive the reader.
    GifReader gif(DGifOpen(&src, ReadBytes, &error));
    if (!gif) GifFail(error);

    // Holds the transparent index, or -1 for none. Only the last graphics control extension before
    // the first image sets it.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) GifFail(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) Fail("the file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) GifFail(gif->Error);
            // ext[0] is the length of the block, and a graphics control block needs 4 bytes. A
            // shorter block leaves transparency unchanged.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
                transparent = gcb.TransparentColor;
            }
            // Drains the extension's remaining sub-blocks so that the next call reads a record
            // type.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) GifFail(gif->Error);
            }
            continue;
        }
        // Other record types are skipped without reading anything.
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFail(gif->Error);
        break;
    }

    const GifImageDesc& desc = gif->Image;
    // A local colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) Fail("the image has no colour table");
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) Fail("invalid frame size");
    // The canvas is the logical screen, grown when the frame reaches beyond it.
    std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t(desc.Left) + desc.Width);
    std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t(desc.Top) + desc.Height);
    // Both the canvas and the frame must pass the size limit before anything is allocated.
    Bitmap::CheckSize(width, height);
    Bitmap::CheckSize(desc.Width, desc.Height);
    // One LZW code of at least 3 bits yields at most 4096 pixels: a frame larger than that
    // allows cannot be in the bytes that are left.
    std::uint64_t left = src.size - src.pos;
    // For example, with 300 bytes left the bound is 300·8/3·4096 + 4096 = 3,280,896 pixels. The
    // extra 4096 leaves room for a final partial code.
    if (std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > left * 8 / 3 * 4096 + 4096)
        Fail("the file is truncated");

    Bitmap image = Bitmap::Uninitialized(int(width), int(height), true);
    std::memset(image.Data(), 0, image.PixelCount() * 3);
    // Zeroing sets every pixel to transparent black, so pixels the frame does not cover, and
    // pixels with the transparent index, stay that way.
    std::memset(image.AlphaData(), 0, image.PixelCount());  // outside the frame: transparent
    std::vector<GifPixelType> line(std::size_t(desc.Width));
    // Writes one decoded line into the canvas at the frame's offset. Pixels with an in-range index
    // take their table colour and become opaque.
    auto drawRow = [&](int row) {
        int y = desc.Top + row;
        std::uint8_t* out = image.Row(y) + 3 * std::size_t(desc.Left);
        std::uint8_t* a = image.AlphaRow(y) + desc.Left;
        for (int x = 0; x < desc.Width; ++x) {
            int index = line[std::size_t(x)];
            if (index == transparent) continue;
            if (index < map->ColorCount) {
                const GifColorType& c = map->Colors[index];
                out[3 * x] = c.Red, out[3 * x + 1] = c.Green, out[3 * x + 2] = c.Blue;
            }  // an index beyond the table shows black
            a[x] = 255;
        }
    };
    if (desc.Interlace) {
        // giflib returns the lines in stored order. The four passes place them at rows 0, 8, 16…,
        // then 4, 12…, then 2, 6…, and then every odd row.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) GifFail(gif->Error);
                drawRow(row);
            }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) GifFail(gif->Error);
            drawRow(row);
        }
    }
    DropOpaqueAlpha(image);
    LoadedImage result;
    result.bitmap = std::move(image);
    // giflib has read exactly up to the end of the first frame's data.
    result.frames = 1 + CountFurtherFrames(bytes.subspan(std::min(src.pos, bytes.size())));
    return result;
}

// `outOfMemory` records that a write failed on allocation, so `check` can rethrow std::bad_alloc
// instead of a generic GIF error once giflib returns.
struct Sink {
    ByteBuffer out;
    bool outOfMemory = false;
};

// No exception may pass through giflib's C frames. A failed append returns 0, and giflib treats
// that as a failed write.
int WriteBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<Sink*>(gif->UserData);
    try {
        sink->out.insert(sink->out.end(), data, data + length);
    } catch (...) {  // giflib sees a failed write
        sink->outOfMemory = true;
        return 0;
    }
    return length;
}

// Closes an abandoned writer when a `check` throws partway through an encode.
struct GifWriterCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

// Frees the colour map that GifMakeMapObject built from `table`.
struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

ByteBuffer EncodeGif(const Bitmap& image, const SaveOptions&) {
    // The GIF screen and image descriptors store width and height in 16-bit fields.
    if (image.Width() > 0xFFFF || image.Height() > 0xFFFF) Fail("the image is too large for GIF");
    std::vector<bool> transparentPixels;
    bool anyTransparent = false;
    // An alpha value below 128 counts as fully transparent. For example, 127 is transparent and
    // 128 is opaque.
    if (image.HasAlpha()) {
        transparentPixels.resize(image.PixelCount());
        const std::uint8_t* a = image.AlphaData();
        for (std::size_t i = 0; i < image.PixelCount(); ++i)
            if (a[i] < 128) transparentPixels[i] = anyTransparent = true;
    }
    // When transparency is present, one palette slot is held back for it, so the quantizer gets
    // 255 colours.
    Quantized q = Quantize(image, anyTransparent ? 255 : 256, anyTransparent ? &transparentPixels : nullptr);
    int colors = int(q.palette.size() / 3);
    int transparentIndex = -1;
    if (anyTransparent) {
        // The transparent entry is added as black after the quantized colours. Every transparent
        // pixel is then pointed at it.
        transparentIndex = colors++;
        q.palette.insert(q.palette.end(), {0, 0, 0});
        for (std::size_t i = 0; i < q.indices.size(); ++i)
            if (transparentPixels[i]) q.indices[i] = std::uint8_t(transparentIndex);
    }
    // A GIF colour table must have a power-of-two size of at least 2. For example, 5 colours use a
    // table of 8, and unused entries stay black.
    int tableSize = 2;
    while (tableSize < colors) tableSize *= 2;
    std::vector<GifColorType> table(std::size_t(tableSize), GifColorType{0, 0, 0});
    for (int i = 0; i < colors; ++i)
        table[std::size_t(i)] = {q.palette[std::size_t(i) * 3], q.palette[std::size_t(i) * 3 + 1],
                                 q.palette[std::size_t(i) * 3 + 2]};
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(tableSize, table.data()));
    if (!map) Fail("not enough memory");

    Sink sink;
    int error = 0;
    std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&sink, WriteBytes, &error));
    if (!gif) Fail(GifErrorString(error) ? GifErrorString(error) : "GIF error");
    // Selects GIF89a, which the graphics control extension needs.
    EGifSetGifVersion(gif.get(), true);
    // Turns a giflib failure into an exception. An allocation failure in WriteBytes is reported as
    // std::bad_alloc.
    auto check = [&](int rc) {
        if (rc != GIF_ERROR) return;
        if (sink.outOfMemory) throw std::bad_alloc();
        Fail(GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "GIF error");
    };
    // Writes the screen descriptor with the global colour table, 8 bits of colour resolution and
    // background index 0.
    check(EGifPutScreenDesc(gif.get(), image.Width(), image.Height(), 8, 0, map.get()));
    if (transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        std::size_t n = EGifGCBToExtension(&gcb, ext);
        check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(n), ext));
    }
    // One full-canvas frame at 0,0, not interlaced, with no local table, so it uses the global
    // map.
    check(EGifPutImageDesc(gif.get(), 0, 0, image.Width(), image.Height(), false, nullptr));
    for (int y = 0; y < image.Height(); ++y)
        check(EGifPutLine(gif.get(), q.indices.data() + std::size_t(y) * std::size_t(image.Width()), image.Width()));
    // Released before closing so that the deleter does not close the handle a second time.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR) {
        if (sink.outOfMemory) throw std::bad_alloc();
        Fail(GifErrorString(error) ? GifErrorString(error) : "GIF error");
    }
    return std::move(sink.out);
}

}  // namespace

constexpr const char* kGifExtensions[] = {"gif"};
// This codec sniffs, decodes and encodes GIF.
const Codec kGifCodec{"gif", "GIF", kGifExtensions, SniffGif, DecodeGif, EncodeGif};

}  // namespace velmora::codecs
