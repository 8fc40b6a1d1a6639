// JPEG 2000 (JP2 files and raw code streams) through OpenJPEG, read only. OpenJPEG reports errors
// through callbacks and return codes; no longjmp is involved.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

// The input that OpenJPEG reads through the stream callbacks. `error` keeps the first error
// message that OnError receives.
struct Source {
    const std::uint8_t* data;
    std::size_t size, pos;
    std::string error;
};

// At the end of the data this returns (OPJ_SIZE_T)-1, which OpenJPEG reads as end of stream.
// Otherwise it returns up to `n` bytes.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<Source*>(user);
    if (s->pos >= s->size) return OPJ_SIZE_T(-1);
    OPJ_SIZE_T k = std::min<OPJ_SIZE_T>(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}
// A backward skip past the start fails. A forward skip stops at the end of the data but still
// reports all `n` bytes as skipped.
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Source*>(user);
    if (n < 0) {
        if (std::size_t(-n) > s->pos) return -1;
        s->pos -= std::size_t(-n);
    } else {
        s->pos += std::min<std::size_t>(std::size_t(n), s->size - std::min(s->pos, s->size));
    }
    return n;
}
// Accepts absolute positions from 0 to `size`, inclusive.
OPJ_BOOL StreamSeek(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Source*>(user);
    if (n < 0 || std::uint64_t(n) > s->size) return OPJ_FALSE;
    s->pos = std::size_t(n);
    return OPJ_TRUE;
}

// Only the first message is kept, with trailing newlines and spaces trimmed. For example, "Stream
// too short\n" becomes "Stream too short". If the copy fails, `error` stays empty and the caller
// uses its own message.
void OnError(const char* msg, void* user) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty() && msg) {
        try {  // no C++ exception may cross OpenJPEG's frames
            s->error = msg;
        } catch (...) {
        }
        while (!s->error.empty() && (s->error.back() == '\n' || s->error.back() == ' ')) s->error.pop_back();
    }
}
// Warnings and info messages are discarded.
void OnQuiet(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};

// JP2 files start with a 12-byte signature; anything else that passes SniffJp2 is decoded as a raw
// code stream.
bool IsJp2File(Bytes b) { return b.size() >= 12 && std::memcmp(b.data(), kJp2Signature, 12) == 0; }
bool IsCodeStream(Bytes b) { return b.size() >= 4 && b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51; }
bool SniffJp2(Bytes b) { return IsJp2File(b) || IsCodeStream(b); }

// One component sample at output pixel (x, y), scaled to 8 bits.
struct Plane {
    // The component this plane samples. It is owned by the decoded opj_image_t, which must outlive
    // the plane.
    const opj_image_comp_t* c;
    // Added to every sample so that signed data starts at 0. For example, a signed 8-bit component
    // gets 128, which maps -128 to 0.
    int offset;
    std::uint8_t At(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const {
        // Subsampled components are stretched to the full grid by nearest sample.
        std::uint32_t cx = std::min<std::uint32_t>(c->w - 1, std::uint32_t(std::uint64_t(x) * c->w / w));
        std::uint32_t cy = std::min<std::uint32_t>(c->h - 1, std::uint32_t(std::uint64_t(y) * c->h / h));
        std::int64_t v = std::int64_t(c->data[std::size_t(cy) * c->w + cx]) + offset;
        std::int64_t maxv = (std::int64_t(1) << c->prec) - 1;
        v = std::clamp<std::int64_t>(v, 0, maxv);
        if (c->prec == 8) return std::uint8_t(v);
        // Rounds to the nearest 8-bit value. For example, at 12 bits (maxv 4095) the value 2048
        // gives (522240 + 2047) / 4095 = 128.
        return std::uint8_t((v * 255 + maxv / 2) / maxv);
    }
};

LoadedImage DecodeJp2(Bytes bytes) {
    if (!SniffJp2(bytes)) Fail("not a JPEG 2000 file");
    Source src{bytes.data(), bytes.size(), 0, {}};
    // The codec type follows the signature: a JP2 container or a raw code stream.
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(IsJp2File(bytes) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) Fail("not enough memory");
    opj_set_error_handler(codec.get(), OnError, &src);
    opj_set_warning_handler(codec.get(), OnQuiet, &src);
    opj_set_info_handler(codec.get(), OnQuiet, &src);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) Fail("cannot set up the decoder");
    // A cut-off code stream is an error here, not a blurred picture.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

    // Creates an input stream with a 64 KiB buffer. Its callbacks all work on `src`.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(1 << 16, OPJ_TRUE));
    if (!stream) Fail("not enough memory");
    opj_stream_set_user_data(stream.get(), &src, nullptr);
    opj_stream_set_user_data_length(stream.get(), bytes.size());
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);

    opj_image_t* raw = nullptr;
    bool headerOk = opj_read_header(stream.get(), codec.get(), &raw);
    // The image is owned from here, so it is freed even when the header failed.
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    if (!headerOk || !image) Fail(src.error.empty() ? "invalid JPEG 2000 header" : src.error);
    // The image size comes from the corners of the canvas. A corner order that gives a size of
    // zero or less is rejected below.
    std::int64_t width = std::int64_t(image->x1) - image->x0, height = std::int64_t(image->y1) - image->y0;
    if (width <= 0 || height <= 0 || image->numcomps == 0) Fail("invalid image size");
    Bitmap::CheckSize(width, height);
    // OpenJPEG error text, when there is any, replaces the generic message.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        Fail(src.error.empty() ? "cannot decode the image data" : src.error);

    // Colour from the first three components (or one), alpha from the next when present.
    std::uint32_t n = image->numcomps;
    // Fewer than three components, or a grey colour space, decodes as grey from component 0 alone.
    bool grey = n < 3 || image->color_space == OPJ_CLRSPC_GRAY;
    std::uint32_t colourCount = grey ? 1 : 3;
    // A component after the colour ones becomes alpha, except in CMYK, where the fourth component
    // is black.
    bool alpha = n > colourCount && image->color_space != OPJ_CLRSPC_CMYK;
    std::vector<Plane> planes;
    for (std::uint32_t i = 0; i < colourCount + (alpha ? 1 : 0); ++i) {
        const opj_image_comp_t& c = image->comps[i];
        // A precision above 31 is rejected because `1 << (prec - 1)` and the scaling must fit in
        // their integer types.
        if (!c.data || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31) Fail("invalid component");
        planes.push_back({&c, c.sgnd ? (1 << (c.prec - 1)) : 0});
    }
    auto w = std::uint32_t(width), h = std::uint32_t(height);
    Bitmap out = Bitmap::Uninitialized(int(w), int(h), alpha);
    // In sYCC, components 1 and 2 are centred on 128 and converted to RGB with the coefficients
    // below.
    bool sycc = !grey && image->color_space == OPJ_CLRSPC_SYCC;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = out.Row(int(y));
        for (std::uint32_t x = 0; x < w; ++x, row += 3) {
            if (grey) {
                row[0] = row[1] = row[2] = planes[0].At(x, y, w, h);
            } else if (sycc) {
                double Y = planes[0].At(x, y, w, h), cb = planes[1].At(x, y, w, h) - 128.0,
                       cr = planes[2].At(x, y, w, h) - 128.0;
                auto clamp = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
                row[0] = clamp(Y + 1.402 * cr);
                row[1] = clamp(Y - 0.344136 * cb - 0.714136 * cr);
                row[2] = clamp(Y + 1.772 * cb);
            } else {
                row[0] = planes[0].At(x, y, w, h), row[1] = planes[1].At(x, y, w, h), row[2] = planes[2].At(x, y, w, h);
            }
            if (alpha) out.AlphaRow(int(y))[x] = planes[colourCount].At(x, y, w, h);
        }
    }
    DropOpaqueAlpha(out);
    LoadedImage result;
    // An ICC profile that OpenJPEG found is copied into the metadata.
    if (image->icc_profile_buf && image->icc_profile_len)
        result.metadata.icc.assign(image->icc_profile_buf, image->icc_profile_buf + image->icc_profile_len);
    result.bitmap = std::move(out);
    return result;
}

}  // namespace

constexpr const char* kJp2Extensions[] = {"jp2", "j2k", "j2c", "jpc"};
// This codec can only read; there is no encoder.
const Codec kJp2Codec{"jp2", "JPEG 2000", kJp2Extensions, SniffJp2, DecodeJp2, nullptr};

}  // namespace velmora::codecs
