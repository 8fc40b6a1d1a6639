// TIFF through libtiff, the first page. 8- and 16-bit RGB/greyscale (with or without alpha,
// chunky or planar) is read sample-exact; everything else (palette, YCbCr, CMYK, odd bit depths)
// goes through libtiff's RGBA reader. Orientation is applied afterwards for every case. libtiff reports errors
// through per-file handlers and return codes; no longjmp is involved. Its callbacks below never
// let a C++ exception into libtiff's C frames.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "codecs/CodecInternal.h"
#include "codecs/Exif.h"

namespace velmora::codecs {

namespace {

// A TIFF in memory, readable or growing as it is written.
struct MemoryFile {
    const std::uint8_t* data = nullptr;
    ByteBuffer* out = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::string error;
    bool outOfMemory = false;  // a write could not grow the buffer
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    std::size_t avail = f->pos < f->size ? f->size - f->pos : 0;
    std::size_t n = std::min<std::size_t>(std::size_t(std::max<tsize_t>(size, 0)), avail);
    const std::uint8_t* src = f->out ? f->out->data() : f->data;
    if (n) std::memcpy(buf, src + f->pos, n);
    f->pos += n;
    return tsize_t(n);
}

tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    if (!f->out || size < 0) return -1;
    std::size_t end = f->pos + std::size_t(size);
    try {
        if (end > f->out->size()) f->out->resize(end);
    } catch (...) {
        f->outOfMemory = true;
        return -1;
    }
    std::memcpy(f->out->data() + f->pos, buf, std::size_t(size));
    f->pos = end;
    f->size = f->out->size();
    return size;
}

toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    std::uint64_t target = base + off;
    if (target > (std::uint64_t(1) << 40)) return toff_t(-1);
    f->pos = std::size_t(target);
    return target;
}

int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        try {
            f->error = text;
        } catch (...) {  // the reason is lost, the failure is still reported
        }
    }
    return 1;
}
// Warnings describe damage libtiff works around; the image either reads or fails with an error.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A few libtiff messages bypass the per-file handlers and go to process-wide ones that print on
// standard error. Those are silenced once: every failure is reported through its error instead.
void SilenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(MemoryFile& file, const char* mode) {
    SilenceGlobalHandlers();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &file);
    // One strip, tile or tag may not ask for more than this, whatever the file claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(256) << 20);
    TIFF* t = TIFFClientOpenExt("image", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                                MemMap, MemUnmap, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

[[noreturn]] void TiffFail(const MemoryFile& f, const char* fallback) {
    if (f.outOfMemory) throw std::bad_alloc();
    Fail(f.error.empty() ? fallback : f.error);
}

bool SniffTiff(Bytes b) {
    return StartsWith(b, std::string_view("II*\0", 4)) || StartsWith(b, std::string_view("MM\0*", 4)) ||
           StartsWith(b, std::string_view("II+\0", 4)) || StartsWith(b, std::string_view("MM\0+", 4));
}

// Sample-exact path for 8- and 16-bit RGB(A) and grey(+alpha), chunky or planar. Reading 16-bit
// samples here rather than through the RGBA reader keeps the colour of nearly transparent pixels,
// which that reader premultiplies away at 8 bits.
bool ReadDirect(TIFF* tif, MemoryFile& file, Bitmap& image) {
    std::uint16_t bits = 0, spp = 0, photometric = 0, planar = 0, extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    if ((bits != 8 && bits != 16) || (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE)) return false;
    int colour = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
    if (!colour || spp < colour || spp > colour + 1) return false;
    bool alpha = spp == colour + 1;
    bool associated = false;
    if (alpha) {
        if (extraCount != 1 || !extra) return false;
        associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
        if (!associated && extra[0] != EXTRASAMPLE_UNASSALPHA) return false;
    }

    const int width = image.Width(), height = image.Height();
    const std::size_t sampleBytes = bits / 8;
    // Planar files keep each sample in a plane of its own: one buffer per plane, else one for all.
    const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    const std::size_t pixelBytes = sampleBytes * std::size_t(spp / planes);
    const std::uint32_t full = bits == 16 ? 65535 : 255;
    if (alpha) image.AllocateAlpha();
    // Sample k of pixel i of a block read into `buffers` (libtiff hands them out in the machine's
    // byte order).
    using Buffers = std::vector<std::unique_ptr<std::uint8_t[]>>;
    auto sample = [&](const Buffers& buffers, std::size_t i, int k) {
        const std::uint8_t* p = planes > 1 ? buffers[std::size_t(k)].get() + i * sampleBytes
                                           : buffers[0].get() + i * pixelBytes + std::size_t(k) * sampleBytes;
        if (bits == 8) return std::uint32_t(*p);
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return std::uint32_t(v);
    };
    auto to8 = [&](std::uint32_t v) { return std::uint8_t(bits == 8 ? v : (v * 255 + 32767) / 65535); };
    // Pixels first..first + n of a block go to (x, y) onwards.
    // Chunky 8-bit straight samples, by far the most common, are copied without conversions.
    const bool plain = bits == 8 && planes == 1 && !associated;
    const int green = colour == 3 ? 1 : 0, blue = colour == 3 ? 2 : 0;
    auto put = [&](const Buffers& buffers, std::size_t first, int x, int y, int n) {
        std::uint8_t* out = image.Row(y) + 3 * std::size_t(x);
        std::uint8_t* a = alpha ? image.AlphaRow(y) + x : nullptr;
        if (plain) {
            const std::uint8_t* src = buffers[0].get() + first * pixelBytes;
            for (int i = 0; i < n; ++i, src += spp, out += 3) {
                out[0] = src[0], out[1] = src[green], out[2] = src[blue];
                if (a) a[i] = src[colour];
            }
            return;
        }
        for (int i = 0; i < n; ++i, out += 3) {
            const std::size_t at = first + std::size_t(i);
            std::uint32_t c[3] = {sample(buffers, at, 0), sample(buffers, at, green), sample(buffers, at, blue)};
            std::uint32_t av = alpha ? sample(buffers, at, colour) : full;
            // Premultiplied samples are straightened at their own precision.
            if (associated && av && av < full)
                for (std::uint32_t& v : c)
                    v = std::uint32_t(std::min<std::uint64_t>(full, (std::uint64_t(v) * full + av / 2) / av));
            out[0] = to8(c[0]), out[1] = to8(c[1]), out[2] = to8(c[2]);
            if (a) a[i] = to8(av);
        }
    };
    Buffers buffers(static_cast<std::size_t>(planes));
    // libtiff reports success for data that ends early and leaves the rest of the buffer as it
    // was: cleared before each read, the missing part is black rather than old memory.
    auto allocate = [&](tmsize_t size) {
        for (auto& b : buffers) b = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(size));
    };
    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        tmsize_t tileSize = TIFFTileSize(tif);
        if (tw == 0 || th == 0 || tileSize <= 0 || std::uint64_t(tw) * th * pixelBytes > std::uint64_t(tileSize))
            TiffFail(file, "invalid tile size");
        allocate(tileSize);
        for (std::uint32_t ty = 0; ty < std::uint32_t(height); ty += th)
            for (std::uint32_t tx = 0; tx < std::uint32_t(width); tx += tw) {
                for (int k = 0; k < planes; ++k) {
                    std::memset(buffers[std::size_t(k)].get(), 0, std::size_t(tileSize));
                    if (TIFFReadTile(tif, buffers[std::size_t(k)].get(), tx, ty, 0, std::uint16_t(k)) < 0)
                        TiffFail(file, "cannot read a tile");
                }
                int n = int(std::min<std::uint32_t>(tw, std::uint32_t(width) - tx));
                for (std::uint32_t r = 0; r < th && ty + r < std::uint32_t(height); ++r)
                    put(buffers, std::size_t(r) * tw, int(tx), int(ty + r), n);
            }
    } else {
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::min<std::uint32_t>(std::max<std::uint32_t>(rowsPerStrip, 1), std::uint32_t(height));
        std::size_t rowBytes = std::size_t(width) * pixelBytes;
        tmsize_t stripSize = TIFFStripSize(tif);
        if (stripSize <= 0 || std::uint64_t(stripSize) < rowBytes * rowsPerStrip) TiffFail(file, "invalid strip size");
        allocate(stripSize);
        for (std::uint32_t y = 0; y < std::uint32_t(height); y += rowsPerStrip) {
            std::uint32_t rows = std::min(rowsPerStrip, std::uint32_t(height) - y);
            tmsize_t want = tmsize_t(rowBytes * rows);
            for (int k = 0; k < planes; ++k) {
                std::memset(buffers[std::size_t(k)].get(), 0, std::size_t(want));
                tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, std::uint16_t(k)),
                                                    buffers[std::size_t(k)].get(), want);
                if (got < want) TiffFail(file, "cannot read a strip");
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                put(buffers, std::size_t(r) * std::size_t(width), 0, int(y + r), width);
        }
    }
    return true;
}

void ReadRgba(TIFF* tif, MemoryFile& file, Bitmap& image) {
    char message[1024] = {};
    TIFFRGBAImage img;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 0, message))
        Fail(message[0] ? message : file.error.empty() ? "unsupported TIFF layout" : file.error);
    // Ask for the stored row order; orientation is applied by the caller for all paths alike.
    img.req_orientation = img.orientation;
    auto raster = std::make_unique_for_overwrite<std::uint32_t[]>(image.PixelCount());
    int ok = TIFFRGBAImageGet(&img, raster.get(), std::uint32_t(image.Width()), std::uint32_t(image.Height()));
    bool alpha = img.alpha != 0;
    TIFFRGBAImageEnd(&img);
    if (!ok) TiffFail(file, "cannot read the image data");
    if (alpha) image.AllocateAlpha();
    const std::uint32_t* s = raster.get();
    std::uint8_t* out = image.Data();
    for (std::size_t i = 0, n = image.PixelCount(); i < n; ++i, ++s, out += 3) {
        unsigned r = TIFFGetR(*s), g = TIFFGetG(*s), b = TIFFGetB(*s), a = TIFFGetA(*s);
        // The RGBA reader hands out premultiplied colour; straighten it.
        if (alpha && a && a < 255) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        out[0] = std::uint8_t(r), out[1] = std::uint8_t(g), out[2] = std::uint8_t(b);
        if (alpha) image.AlphaData()[i] = std::uint8_t(a);
    }
}

LoadedImage DecodeTiff(Bytes bytes) {
    MemoryFile file;
    file.data = bytes.data();
    file.size = bytes.size();
    TiffPtr tif = Open(file, "rm");
    if (!tif) TiffFail(file, "not a readable TIFF file");
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        TiffFail(file, "the image size is missing");
    if (width == 0 || height == 0) Fail("invalid image size");
    Bitmap::CheckSize(width, height);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);

    LoadedImage result;
    std::uint32_t iccSize = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize)
        result.metadata.icc.assign(static_cast<std::uint8_t*>(icc), static_cast<std::uint8_t*>(icc) + iccSize);

    Bitmap image = Bitmap::Uninitialized(int(width), int(height));
    if (!ReadDirect(tif.get(), file, image)) ReadRgba(tif.get(), file, image);
    DropOpaqueAlpha(image);
    ApplyOrientation(image, orientation);
    result.bitmap = std::move(image);
    // Only the first page is read; the caller tells the user when there are more. Counting walks
    // the directory links only (libtiff guards against loops), not the pages themselves.
    result.frames = std::max(1, int(TIFFNumberOfDirectories(tif.get())));
    return result;
}

ByteBuffer EncodeTiff(const Bitmap& image, const SaveOptions& options) {
    ByteBuffer out;
    MemoryFile file;
    file.out = &out;
    TiffPtr tif = Open(file, "w");
    if (!tif) TiffFail(file, "cannot create a TIFF");
    bool alpha = image.HasAlpha();
    std::uint16_t spp = alpha ? 4 : 3;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.Width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(image.Height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::size_t rowBytes = std::size_t(image.Width()) * spp;
    std::uint32_t rowsPerStrip = std::uint32_t(std::max<std::size_t>(1, (256u << 10) / rowBytes));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (options.metadata && !options.metadata->icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(options.metadata->icc.size()), options.metadata->icc.data());
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* src = image.Row(y);
        if (alpha) JoinRgbaRow(image, y, row.data());
        else std::memcpy(row.data(), src, rowBytes);
        if (TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) < 0) TiffFail(file, "cannot write the image data");
    }
    if (!TIFFWriteDirectory(t)) TiffFail(file, "cannot write the TIFF directory");
    tif.reset();  // flushes
    if (!file.error.empty()) Fail(file.error);
    return out;
}

}  // namespace

constexpr const char* kTiffExtensions[] = {"tif", "tiff"};
const Codec kTiffCodec{"tiff", "TIFF", kTiffExtensions, SniffTiff, DecodeTiff, EncodeTiff};

}  // namespace velmora::codecs
