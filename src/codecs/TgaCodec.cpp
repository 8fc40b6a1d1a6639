// TGA, read and written here: colour-mapped, true-colour and greyscale, plain or RLE, 8/15/16/24/32
// bits, any origin. RLE packets may run across rows (older writers do that).
#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/ByteReader.h"
#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A 15/16-bit, 24-bit or 32-bit little-endian BGR(A) value.
Rgba ReadColor(const std::uint8_t* p, int bits, bool alphaBit) {
    Rgba c;
    if (bits == 15 || bits == 16) {
        unsigned v = unsigned(p[0] | p[1] << 8);
        auto five = [](unsigned x) { return std::uint8_t((x << 3) | (x >> 2)); };
        c.r = five((v >> 10) & 31);
        c.g = five((v >> 5) & 31);
        c.b = five(v & 31);
        if (bits == 16 && alphaBit) c.a = (v & 0x8000) ? 255 : 0;
    } else {
        c.b = p[0], c.g = p[1], c.r = p[2];
        if (bits == 32) c.a = p[3];
    }
    return c;
}

LoadedImage DecodeTga(Bytes bytes) {
    ByteReader r(bytes);
    std::uint8_t idLength = r.U8(), mapType = r.U8(), type = r.U8();
    std::uint16_t mapFirst = r.U16(), mapLength = r.U16();
    std::uint8_t mapBits = r.U8();
    r.Skip(4);  // origin on screen
    int width = r.U16(), height = r.U16();
    int bits = r.U8();
    std::uint8_t descriptor = r.U8();
    int alphaBits = descriptor & 15;
    bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;

    bool rle = type >= 9;
    int base = rle ? type - 8 : type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        Fail("unsupported TGA image type " + std::to_string(type));
    if (mapType > 1) Fail("invalid colour map type");
    if (base == 1 && (mapType != 1 || (bits != 8 && bits != 16))) Fail("invalid colour-mapped image");
    if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) Fail("invalid bit depth");
    if (base == 3 && bits != 8 && bits != 16) Fail("invalid greyscale bit depth");
    if (width == 0 || height == 0) Fail("invalid image size");
    Bitmap::CheckSize(width, height);
    r.Skip(idLength);

    std::vector<Rgba> palette;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) Fail("invalid colour map entry size");
        int entry = (mapBits + 7) / 8;
        const std::uint8_t* p = r.Take(std::size_t(mapLength) * std::size_t(entry));
        palette.reserve(mapLength);
        // The alpha bit of 16-bit map entries is not reliably set by writers; use it only when declared.
        for (int i = 0; i < mapLength; ++i) palette.push_back(ReadColor(p + i * entry, mapBits, alphaBits > 0));
    }

    int pixelBytes = (bits + 7) / 8;
    std::size_t count = std::size_t(width) * std::size_t(height);
    // Checked before allocating: a packet of at least two bytes yields at most 128 pixels.
    if (rle ? count > r.Remaining() * 128 : count * std::size_t(pixelBytes) > r.Remaining())
        Fail("the file is truncated");
    auto pixels = std::make_unique_for_overwrite<Rgba[]>(count);
    auto convert = [&](const std::uint8_t* p) -> Rgba {
        if (base == 1) {
            unsigned index = bits == 8 ? p[0] : unsigned(p[0] | p[1] << 8);
            if (index < mapFirst || index - mapFirst >= palette.size()) Fail("colour index outside the colour map");
            return palette[index - mapFirst];
        }
        if (base == 3) {
            Rgba c;
            c.r = c.g = c.b = p[0];
            if (bits == 16) c.a = p[1];
            return c;
        }
        return ReadColor(p, bits, alphaBits > 0);
    };
    if (!rle) {
        const std::uint8_t* p = r.Take(count * std::size_t(pixelBytes));
        for (std::size_t i = 0; i < count; ++i) pixels[i] = convert(p + i * std::size_t(pixelBytes));
    } else {
        std::size_t i = 0;
        while (i < count) {
            std::uint8_t header = r.U8();
            std::size_t n = std::size_t(header & 0x7F) + 1;
            if (n > count - i) n = count - i;  // a packet spilling past the image is cut
            if (header & 0x80) {
                Rgba c = convert(r.Take(std::size_t(pixelBytes)));
                std::fill(pixels.get() + i, pixels.get() + i + n, c);
            } else {
                const std::uint8_t* p = r.Take(n * std::size_t(pixelBytes));
                for (std::size_t k = 0; k < n; ++k) pixels[i + k] = convert(p + k * std::size_t(pixelBytes));
            }
            i += n;
        }
    }

    Bitmap image = Bitmap::Uninitialized(width, height, true);
    bool anyAlpha = false;
    for (int sy = 0; sy < height; ++sy) {
        int y = topDown ? sy : height - 1 - sy;
        std::uint8_t* out = image.Row(y);
        std::uint8_t* a = image.AlphaRow(y);
        const Rgba* src = pixels.get() + std::size_t(sy) * std::size_t(width);
        for (int sx = 0; sx < width; ++sx) {
            int x = rightToLeft ? width - 1 - sx : sx;
            out[3 * x] = src[sx].r, out[3 * x + 1] = src[sx].g, out[3 * x + 2] = src[sx].b;
            a[x] = src[sx].a;
            anyAlpha |= src[sx].a != 0;
        }
    }
    // Many writers declare no alpha bits, or leave every alpha value 0: both mean opaque. In a
    // colour-mapped file the declared bits describe the index, which has none; the alpha is the
    // colour map's, a byte in every 32-bit entry.
    bool keepAlpha = base == 1   ? mapBits == 32 || (mapBits == 16 && alphaBits > 0)
                     : base == 3 ? bits == 16
                                 : (bits == 32 || bits == 16) && alphaBits > 0;
    if (!keepAlpha || !anyAlpha) image.RemoveAlpha();
    else DropOpaqueAlpha(image);
    LoadedImage result;
    result.bitmap = std::move(image);
    return result;
}

ByteBuffer EncodeTga(const Bitmap& image, const SaveOptions&) {
    if (image.Width() > 0xFFFF || image.Height() > 0xFFFF) Fail("the image is too large for TGA");
    bool alpha = image.HasAlpha();
    int px = alpha ? 4 : 3;
    ByteBuffer b(18 + image.PixelCount() * std::size_t(px));
    b[2] = 2;  // uncompressed true colour
    b[12] = std::uint8_t(image.Width()), b[13] = std::uint8_t(image.Width() >> 8);
    b[14] = std::uint8_t(image.Height()), b[15] = std::uint8_t(image.Height() >> 8);
    b[16] = std::uint8_t(px * 8);
    b[17] = std::uint8_t(0x20 | (alpha ? 8 : 0));  // top-left origin
    std::uint8_t* d = b.data() + 18;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* s = image.Row(y);
        const std::uint8_t* a = alpha ? image.AlphaRow(y) : nullptr;
        for (int x = 0; x < image.Width(); ++x, d += px) {
            d[0] = s[3 * x + 2], d[1] = s[3 * x + 1], d[2] = s[3 * x];
            if (a) d[3] = a[x];
        }
    }
    return b;
}

}  // namespace

constexpr const char* kTgaExtensions[] = {"tga"};
const Codec kTgaCodec{"tga", "TGA", kTgaExtensions, nullptr, DecodeTga, EncodeTga};

}  // namespace velmora::codecs
