// JPEG through libjpeg-turbo. libjpeg reports errors by longjmp, so every libjpeg call runs in a
// small function that holds only plain data across its setjmp; the C++ side throws afterwards.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "codecs/CodecInternal.h"
#include "codecs/Exif.h"

namespace velmora::codecs {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that mean the data is cut short or damaged are errors here: a silently grey-filled
// photo is worse than a reported failure.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) OnError(cinfo);
}

// Too many progressive scans make decoding crawl: a known way to hang decoders.
constexpr int kMaxScans = 1000;
void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "too many progressive scans");
            std::longjmp(err->jump, 1);
        }
    }
}

void InstallErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = 0;
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    bool created = false;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Phase 1: header and saved markers.
bool ReadHeader(Decoder* d, const std::uint8_t* data, std::size_t size, std::int64_t memoryLimit) {
    if (setjmp(d->err.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.mem->max_memory_to_use = long(memoryLimit);
    d->progress.progress_monitor = OnProgress;
    d->cinfo.progress = &d->progress;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

bool ReadIcc(Decoder* d, JOCTET** icc, unsigned* iccSize) {
    if (setjmp(d->err.jump)) return false;
    if (!jpeg_read_icc_profile(&d->cinfo, icc, iccSize)) *icc = nullptr;
    return true;
}

// The output size at the chosen scale, before any pixel is read.
bool CalcOutputSize(Decoder* d) {
    if (setjmp(d->err.jump)) return false;
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

// Phase 2: pixels, straight into `out` rows (`rowBytes` apart) with `components` per pixel.
bool ReadPixels(Decoder* d, std::uint8_t* out, std::size_t rowBytes) {
    if (setjmp(d->err.jump)) return false;
    jpeg_start_decompress(&d->cinfo);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW rows[4];
        int n = 0;
        for (; n < 4 && d->cinfo.output_scanline + JDIMENSION(n) < d->cinfo.output_height; ++n)
            rows[n] = out + rowBytes * (d->cinfo.output_scanline + JDIMENSION(n));
        jpeg_read_scanlines(&d->cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

std::vector<std::uint8_t> ExifBlock(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return {m->data, m->data + m->data_length};
    return {};
}

bool SniffJpeg(Bytes b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The DCT scale n/8 (n = 1..8) whose result is the smallest that still fills a view of
// viewWidth × viewHeight as much as the full image would: the image shrunk to fit that box,
// proportions kept, is never larger than the decode. A box of 0 × 0 asks for the full size.
int ScaleEighths(int width, int height, int viewWidth, int viewHeight) {
    if (viewWidth <= 0 || viewHeight <= 0 || width <= 0 || height <= 0) return 8;
    const double fit = std::min({double(viewWidth) / width, double(viewHeight) / height, 1.0});
    for (int n = 1; n < 8; ++n)
        if (n >= fit * 8) return n;
    return 8;
}

// `viewWidth` × `viewHeight` (upright) chooses the scale, as ScaleEighths says; `fullWidth` ×
// `fullHeight` receive the upright size of the whole image.
LoadedImage DecodeJpegScaled(Bytes bytes, int viewWidth, int viewHeight, int& fullWidth, int& fullHeight) {
    Decoder d;
    InstallErrors(d.err);
    d.cinfo.err = &d.err.pub;
    // libjpeg's own working memory (progressive coefficients) is bounded by the pixel limit.
    std::int64_t memoryLimit = std::max<std::int64_t>(Bitmap::PixelLimit() * 8, 64 << 20);
    if (!ReadHeader(&d, bytes.data(), bytes.size(), memoryLimit)) Fail(d.err.message);
    // The whole image must be one this program can load, however small the view.
    Bitmap::CheckSize(d.cinfo.image_width, d.cinfo.image_height);

    LoadedImage result;
    result.metadata.exif = ExifBlock(d.cinfo);
    JOCTET* icc = nullptr;
    unsigned iccSize = 0;
    if (ReadIcc(&d, &icc, &iccSize) && icc) {
        result.metadata.icc.assign(icc, icc + iccSize);
        std::free(icc);
    }

    const int orientation = ExifOrientation(result.metadata.exif);
    const bool turned = orientation >= 5;  // a quarter turn swaps the sides
    fullWidth = int(turned ? d.cinfo.image_height : d.cinfo.image_width);
    fullHeight = int(turned ? d.cinfo.image_width : d.cinfo.image_height);
    d.cinfo.scale_num = unsigned(ScaleEighths(fullWidth, fullHeight, viewWidth, viewHeight));
    d.cinfo.scale_denom = 8;

    bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
    d.cinfo.dct_method = JDCT_ISLOW;
    if (!CalcOutputSize(&d)) Fail(d.err.message);
    Bitmap image = Bitmap::Uninitialized(int(d.cinfo.output_width), int(d.cinfo.output_height));
    if (!cmyk) {
        if (!ReadPixels(&d, image.Data(), image.Stride())) Fail(d.err.message);
    } else {
        std::size_t rowBytes = std::size_t(image.Width()) * 4;
        auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * std::size_t(image.Height()));
        if (!ReadPixels(&d, buffer.get(), rowBytes)) Fail(d.err.message);
        // Adobe writes CMYK inverted (0 = full ink); others store it plainly.
        bool inverted = d.cinfo.saw_Adobe_marker;
        const std::uint8_t* s = buffer.get();
        std::uint8_t* o = image.Data();
        for (std::size_t i = 0, n = image.PixelCount(); i < n; ++i, s += 4, o += 3) {
            unsigned c = s[0], m = s[1], y = s[2], k = s[3];
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            o[0] = std::uint8_t((c * k + 127) / 255);
            o[1] = std::uint8_t((m * k + 127) / 255);
            o[2] = std::uint8_t((y * k + 127) / 255);
        }
    }

    ApplyOrientation(image, orientation);
    if (!result.metadata.exif.empty() && !NormalizeExif(result.metadata.exif)) result.metadata.exif.clear();
    SetExifPixelSize(result.metadata.exif, fullWidth, fullHeight);
    result.bitmap = std::move(image);
    return result;
}

LoadedImage DecodeJpeg(Bytes bytes) {
    int width = 0, height = 0;
    return DecodeJpegScaled(bytes, 0, 0, width, height);
}

}  // namespace

LoadedImage DecodeJpegForView(Bytes bytes, int viewWidth, int viewHeight, int& fullWidth, int& fullHeight) {
    return DecodeJpegScaled(bytes, viewWidth, viewHeight, fullWidth, fullHeight);
}

namespace {

struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool created = false;
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
};

struct EncodeInput {
    const std::uint8_t* rgb;
    std::size_t stride;
    int width, height, quality;
    const std::uint8_t* exif;
    std::size_t exifSize;
    const std::uint8_t* icc;
    std::size_t iccSize;
};

bool Compress(Encoder* e, const EncodeInput* in) {
    if (setjmp(e->err.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    jpeg_mem_dest(&e->cinfo, &e->out, &e->outSize);
    e->cinfo.image_width = JDIMENSION(in->width);
    e->cinfo.image_height = JDIMENSION(in->height);
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(&e->cinfo);  // YCbCr with 4:2:0 chroma
    jpeg_set_quality(&e->cinfo, in->quality, TRUE);
    e->cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&e->cinfo, TRUE);
    if (in->exifSize) jpeg_write_marker(&e->cinfo, JPEG_APP0 + 1, in->exif, unsigned(in->exifSize));
    if (in->iccSize) jpeg_write_icc_profile(&e->cinfo, in->icc, unsigned(in->iccSize));
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        JSAMPROW rows[8];
        int n = 0;
        for (; n < 8 && e->cinfo.next_scanline + JDIMENSION(n) < e->cinfo.image_height; ++n)
            rows[n] = const_cast<JSAMPROW>(in->rgb + in->stride * (e->cinfo.next_scanline + JDIMENSION(n)));
        jpeg_write_scanlines(&e->cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

ByteBuffer EncodeJpeg(const Bitmap& image, const SaveOptions& options) {
    Encoder e;
    InstallErrors(e.err);
    e.cinfo.err = &e.err.pub;
    EncodeInput in{image.Data(), image.Stride(), image.Width(), image.Height(),
                   std::clamp(options.jpegQuality, 1, 100), nullptr, 0, nullptr, 0};
    // EXIF only makes sense coming from a JPEG (it describes that file); an APP1 segment holds
    // at most 65533 bytes. Its pixel size is made to say the size written, whatever turned or
    // resized the image since it was read.
    std::vector<std::uint8_t> exif;
    if (const ImageMetadata* m = options.metadata) {
        if (m->format == "jpeg" && !m->exif.empty() && m->exif.size() <= 65533) {
            exif = m->exif;
            SetExifPixelSize(exif, image.Width(), image.Height());
            in.exif = exif.data();
            in.exifSize = exif.size();
        }
        if (!m->icc.empty()) {
            in.icc = m->icc.data();
            in.iccSize = m->icc.size();
        }
    }
    if (!Compress(&e, &in)) Fail(e.err.message);
    return ByteBuffer(e.out, e.out + e.outSize);
}

}  // namespace

constexpr const char* kJpegExtensions[] = {"jpg", "jpeg", "jpe"};
const Codec kJpegCodec{"jpeg", "JPEG", kJpegExtensions, SniffJpeg, DecodeJpeg, EncodeJpeg};

}  // namespace velmora::codecs
