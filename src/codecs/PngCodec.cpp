// PNG through libpng. libpng reports errors by longjmp: each libpng call sequence runs in a small
// function holding only plain data across its setjmp, and the C++ side throws afterwards.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

// Shared state that libpng callbacks reach through the error and I/O pointers. OnError fills
// `message` before jumping back, so the caller can pass it to Fail.
struct Context {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
    // reading
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, pos = 0;
    // writing
    ByteBuffer* out = nullptr;
};

// Saves the message, then longjmps to the setjmp in ReadInfo, ReadRows or WriteAll.
void OnError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<Context*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}
// Warnings are ignored. With benign errors enabled while writing, a rejected ICC profile goes here
// instead of failing the save.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<Context*>(png_get_io_ptr(png));
    // A read past the end is an error rather than a short read. `pos` never exceeds `size`, so the
    // subtraction cannot wrap.
    if (length > ctx->size - ctx->pos) png_error(png, "the file is truncated");
    std::memcpy(out, ctx->data + ctx->pos, length);
    ctx->pos += length;
}

// No C++ exception may cross libpng's frames: a failed append becomes libpng's own error.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<Context*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        ctx->out->insert(ctx->out->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "not enough memory");  // after the handler: longjmp out of no catch
}
// Output goes into memory, so there is nothing to flush.
void FlushData(png_structp) {}

struct Reader : Context {
    ~Reader() {
        // `info` is passed only if it was created. Otherwise only the read struct is destroyed.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// `icc` points into memory that libpng owns. It stays valid only while the Reader lives, so
// DecodePng copies it before returning.
struct Header {
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    png_bytep icc = nullptr;
    png_uint_32 iccSize = 0;
};

bool ReadInfo(Reader* r, Header* h) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_read_fn(r->png, r, ReadData);
    // libpng's own sanity limits: 1M pixels per side, 64 MB per ancillary chunk, 1000 chunks.
    png_set_user_limits(r->png, 1u << 20, 1u << 20);
    // Caps any single ancillary chunk at 64 MB.
    png_set_chunk_malloc_max(r->png, 64u << 20);
    // Caps the number of ancillary chunks at 1000.
    png_set_chunk_cache_max(r->png, 1000);
    png_read_info(r->png, r->info);
    h->width = png_get_image_width(r->png, r->info);
    h->height = png_get_image_height(r->png, r->info);
    int colorType = png_get_color_type(r->png, r->info);
    png_set_expand(r->png);  // palette -> RGB, grey below 8 bits -> 8 bits, tRNS -> alpha
    // Reduces 16-bit samples to 8 bits.
    png_set_scale_16(r->png);
    png_set_gray_to_rgb(r->png);
    // After png_set_expand, either a real alpha channel or a tRNS chunk produces a fourth channel.
    h->alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r->png, r->info, PNG_INFO_tRNS);
    // Lets png_read_image handle interlacing, so each row arrives complete.
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    png_charp name = nullptr;
    int compression = 0;
    if (png_get_valid(r->png, r->info, PNG_INFO_iCCP))
        png_get_iCCP(r->png, r->info, &name, &compression, &h->icc, &h->iccSize);
    // Checks that the transforms produced 3 or 4 bytes per pixel. For example, a 100-pixel row
    // with alpha must be 400 bytes.
    if (png_get_rowbytes(r->png, r->info) != h->width * (h->alpha ? 4u : 3u))
        png_error(r->png, "unexpected row layout");
    return true;
}

bool ReadRows(Reader* r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    // Reads every row into the pointers given, then reads the chunks after the image data.
    png_read_image(r->png, rows);
    png_read_end(r->png, nullptr);
    return true;
}

bool SniffPng(Bytes b) { return StartsWith(b, "\x89PNG\r\n\x1a\n"); }

LoadedImage DecodePng(Bytes bytes) {
    Reader r;
    r.data = bytes.data();
    r.size = bytes.size();
    // `r` is the error pointer, which is how OnError reaches `message`.
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
    if (!r.png) Fail("not enough memory");
    r.info = png_create_info_struct(r.png);
    if (!r.info) Fail("not enough memory");
    Header h;
    if (!ReadInfo(&r, &h)) Fail(r.message);
    // Checked after the header and before any pixel buffer is allocated.
    Bitmap::CheckSize(h.width, h.height);

    LoadedImage result;
    if (h.icc && h.iccSize) result.metadata.icc.assign(h.icc, h.icc + h.iccSize);
    Bitmap image = Bitmap::Uninitialized(int(h.width), int(h.height));
    std::size_t rowBytes = std::size_t(h.width) * (h.alpha ? 4 : 3);
    std::unique_ptr<std::uint8_t[]> rgba;
    // With alpha, rows decode into an RGBA buffer that SplitRgba divides afterwards. Without
    // alpha, they decode straight into the bitmap's rows.
    if (h.alpha) rgba = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * h.height);
    auto rows = std::make_unique<png_bytep[]>(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y)
        rows[y] = h.alpha ? rgba.get() + rowBytes * y : image.Row(int(y));
    if (!ReadRows(&r, rows.get())) Fail(r.message);
    if (h.alpha) SplitRgba(rgba.get(), image);
    result.bitmap = std::move(image);
    return result;
}

struct Writer : Context {
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool WriteAll(Writer* w, const Bitmap* image, png_bytepp rows, const ImageMetadata* meta) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_set_write_fn(w->png, w, WriteData, FlushData);
    // Always 8 bits per channel, RGB or RGBA according to the bitmap.
    png_set_IHDR(w->png, w->info, png_uint_32(image->Width()), png_uint_32(image->Height()), 8,
                 image->HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A profile libpng finds faulty is dropped with a warning rather than failing the save.
    png_set_benign_errors(w->png, 1);
    // The profile is attached only when metadata carries one.
    if (meta && !meta->icc.empty())
        png_set_iCCP(w->png, w->info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, meta->icc.data(),
                     png_uint_32(meta->icc.size()));
    png_write_info(w->png, w->info);
    png_write_image(w->png, rows);
    png_write_end(w->png, w->info);
    return true;
}

ByteBuffer EncodePng(const Bitmap& image, const SaveOptions& options) {
    ByteBuffer out;
    // Reserves half a byte per pixel up front. WriteData appends past that as needed.
    out.reserve(image.PixelCount() / 2);
    Writer w;
    w.out = &out;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnError, OnWarning);
    if (!w.png) Fail("not enough memory");
    w.info = png_create_info_struct(w.png);
    if (!w.info) Fail("not enough memory");
    std::unique_ptr<std::uint8_t[]> rgba;
    auto rows = std::make_unique<png_bytep[]>(std::size_t(image.Height()));
    // Alpha lives in its own plane, so each row is first joined into an RGBA staging row.
    if (image.HasAlpha()) {
        std::size_t rowBytes = std::size_t(image.Width()) * 4;
        rgba = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * std::size_t(image.Height()));
        for (int y = 0; y < image.Height(); ++y) {
            rows[std::size_t(y)] = rgba.get() + rowBytes * std::size_t(y);
            JoinRgbaRow(image, y, rows[std::size_t(y)]);
        }
    } else {
        for (int y = 0; y < image.Height(); ++y)
            rows[std::size_t(y)] = const_cast<png_bytep>(image.Row(y));
    }
    if (!WriteAll(&w, &image, rows.get(), options.metadata)) Fail(w.message);
    return out;
}

}  // namespace

constexpr const char* kPngExtensions[] = {"png"};
// This codec sniffs, decodes and encodes PNG.
const Codec kPngCodec{"png", "PNG", kPngExtensions, SniffPng, DecodePng, EncodePng};

}  // namespace velmora::codecs
