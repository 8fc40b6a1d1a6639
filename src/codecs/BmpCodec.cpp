// BMP, read and written here: every header version, 1/4/8/16/24/32 bits, RLE4/RLE8, bit fields,
// top-down rows. Every offset and size is checked against the file before use.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "codecs/ByteReader.h"
#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One colour channel described by a bit mask.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        std::uint32_t bits = m >> shift;
        max = bits;
    }
    std::uint8_t Get(std::uint32_t v) const {
        if (!mask) return 0;
        std::uint32_t x = (v & mask) >> shift;
        if (max == 255) return std::uint8_t(x);
        return std::uint8_t((std::uint64_t(x) * 255 + max / 2) / max);
    }
};

struct Header {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool hasMasks = false;
    bool core = false;  // OS/2 1.x: 3-byte palette entries
};

bool SniffBmp(Bytes b) {
    if (!StartsWith(b, "BM") || b.size() < 18) return false;
    std::uint32_t dib = std::uint32_t(b[14]) | std::uint32_t(b[15]) << 8 | std::uint32_t(b[16]) << 16 |
                        std::uint32_t(b[17]) << 24;
    return dib == 12 || dib == 16 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 ||
           dib == 124;
}

Header ReadHeader(ByteReader& r) {
    Header h;
    std::uint32_t dibSize = r.U32();
    if (dibSize == 12) {
        h.core = true;
        h.width = r.U16();
        h.height = std::int16_t(r.U16());
        if (r.U16() != 1) Fail("invalid number of planes");
        h.bits = r.U16();
    } else if (dibSize >= 16 && dibSize <= 1024) {
        std::size_t start = r.Pos() - 4;
        h.width = r.I32();
        h.height = r.I32();
        if (r.U16() != 1) Fail("invalid number of planes");
        h.bits = r.U16();
        if (dibSize >= 20) h.compression = r.U32();
        if (dibSize >= 24) r.Skip(4);  // image size: often 0 or wrong, never trusted
        if (dibSize >= 32) r.Skip(8);  // resolution
        if (dibSize >= 36) h.colorsUsed = r.U32();
        if (dibSize >= 40) r.Skip(4);
        if (dibSize >= 52) {
            for (int i = 0; i < (dibSize >= 56 ? 4 : 3); ++i) h.masks[i] = r.U32();
            h.hasMasks = true;
        }
        r.Seek(start + dibSize);
        // OS/2 2.x reuses 3 and 4 for Huffman and RLE24, which nobody writes.
        if ((dibSize == 16 || dibSize == 64) && (h.compression == 3 || h.compression == 4))
            Fail("unsupported OS/2 BMP compression");
    } else {
        Fail("unknown BMP header size " + std::to_string(dibSize));
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0) Fail("invalid image size");
    return h;
}

// Draws one pixel index with palette bounds checked.
struct Palette {
    std::array<std::uint8_t, 256 * 3> rgb{};
    std::size_t count = 0;
    const std::uint8_t* At(std::size_t i) const {
        static constexpr std::uint8_t black[3] = {0, 0, 0};
        return i < count ? &rgb[i * 3] : black;
    }
};

// Walks an RLE stream: `draw` gets each stored row (counted from the bottom), column and palette
// index, and may ignore them for a dry run. Throws when the stream is cut short.
template <typename Draw>
void WalkRle(ByteReader r, bool rle4, std::int64_t height, Draw&& draw) {
    std::int64_t x = 0, y = 0;
    for (;;) {
        if (r.Remaining() < 2) Fail("the file is truncated (no end-of-bitmap code)");
        std::uint8_t count = r.U8(), value = r.U8();
        if (count) {
            for (int i = 0; i < count; ++i) draw(y, x++, rle4 ? (i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += r.U8();
            y += r.U8();
        } else {
            const std::uint8_t* p = r.Take(rle4 ? (value + 1) / 2 : value);
            for (int i = 0; i < value; ++i) draw(y, x++, rle4 ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
            std::size_t used = rle4 ? (value + 1) / 2 : value;
            if (used & 1) r.Skip(1);  // runs are padded to 16 bits
        }
        if (y > height) break;  // everything further lies outside the image
    }
}

// The stream is checked whole before the image is allocated, so a few bytes claiming a large
// image fail without taking its memory. Pixels the stream skips are transparent black.
Bitmap DecodeRle(const ByteReader& r, const Header& h, const Palette& pal) {
    bool rle4 = h.compression == kRle4;
    WalkRle(r, rle4, h.height, [](std::int64_t, std::int64_t, unsigned) {});
    Bitmap image = Bitmap::Uninitialized(int(h.width), int(h.height), true);
    std::memset(image.Data(), 0, image.PixelCount() * 3);
    std::memset(image.AlphaData(), 0, image.PixelCount());
    int w = image.Width(), height = image.Height();
    WalkRle(r, rle4, h.height, [&](std::int64_t y, std::int64_t x, unsigned index) {
        if (x < w && y < height) {
            int row = int(height - 1 - y);
            std::memcpy(image.Row(row) + 3 * x, pal.At(index), 3);
            image.AlphaRow(row)[x] = 255;
        }
    });
    DropOpaqueAlpha(image);
    return image;
}

LoadedImage DecodeBmp(Bytes bytes) {
    ByteReader r(bytes);
    if (r.U16() != 0x4D42) Fail("not a BMP file");
    r.Skip(8);
    std::uint32_t dataOffset = r.U32();
    Header h = ReadHeader(r);
    Bitmap::CheckSize(h.width, h.height);

    bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (rle && (h.topDown || h.bits != (h.compression == kRle8 ? 8 : 4)))
        Fail("invalid RLE bitmap");
    if (h.compression != kRgb && !rle && h.compression != kBitFields && h.compression != kAlphaBitFields)
        Fail("unsupported BMP compression " + std::to_string(h.compression));
    if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        Fail("unsupported bit depth " + std::to_string(h.bits));

    // Bit-field masks follow a 40-byte header when the header does not hold them.
    if ((h.compression == kBitFields || h.compression == kAlphaBitFields) && !h.hasMasks) {
        int n = h.compression == kAlphaBitFields ? 4 : 3;
        for (int i = 0; i < n; ++i) h.masks[i] = r.U32();
        h.hasMasks = true;
    }
    bool bitfields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (bitfields && h.bits != 16 && h.bits != 32) Fail("bit fields need 16 or 32 bits per pixel");

    Palette pal;
    if (h.bits <= 8) {
        std::size_t maxColors = std::size_t(1) << h.bits;
        std::size_t n = h.colorsUsed ? h.colorsUsed : maxColors;
        if (n > 256) Fail("invalid palette size");
        std::size_t entry = h.core ? 3 : 4;
        // A palette running into the pixel data is cut where the data starts.
        if (dataOffset > r.Pos() && (dataOffset - r.Pos()) / entry < n) n = (dataOffset - r.Pos()) / entry;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = r.Take(entry);
            pal.rgb[i * 3] = p[2];
            pal.rgb[i * 3 + 1] = p[1];
            pal.rgb[i * 3 + 2] = p[0];
        }
        pal.count = n;
    }
    if (dataOffset >= 14 && dataOffset < bytes.size()) r.Seek(dataOffset);
    else if (dataOffset != 0) Fail("pixel data lies outside the file");

    LoadedImage result;
    if (rle) {
        result.bitmap = DecodeRle(r, h, pal);
        return result;
    }

    // Checked before allocating, so a tiny file cannot claim a huge image.
    std::size_t rowBytes = ((std::size_t(h.width) * std::size_t(h.bits) + 31) / 32) * 4;
    if (rowBytes * std::size_t(h.height) > r.Remaining()) {
        // The last row may lack its padding in files from careless writers.
        std::size_t needed = rowBytes * std::size_t(h.height - 1) + (std::size_t(h.width) * h.bits + 7) / 8;
        if (needed > r.Remaining()) Fail("the file is truncated");
    }
    Bitmap image = Bitmap::Uninitialized(int(h.width), int(h.height));

    Channel red, green, blue, alpha;
    if (bitfields) {
        red = Channel(h.masks[0]), green = Channel(h.masks[1]), blue = Channel(h.masks[2]);
        alpha = Channel(h.masks[3]);
    } else if (h.bits == 16) {
        red = Channel(0x7C00), green = Channel(0x03E0), blue = Channel(0x001F);
    } else if (h.bits == 32) {
        red = Channel(0xFF0000), green = Channel(0xFF00), blue = Channel(0xFF);
        // The fourth byte of plain 32-bit BMP is unused, except in V4/V5 headers naming an alpha mask.
        if (h.hasMasks && h.masks[3]) alpha = Channel(h.masks[3]);
    }
    if (alpha.mask) image.AllocateAlpha();

    const std::uint8_t* base = bytes.data() + r.Pos();
    for (std::int64_t sy = 0; sy < h.height; ++sy) {
        int y = int(h.topDown ? sy : h.height - 1 - sy);
        const std::uint8_t* src = base + rowBytes * std::size_t(sy);
        std::uint8_t* out = image.Row(y);
        std::uint8_t* a = alpha.mask ? image.AlphaRow(y) : nullptr;
        for (std::int64_t x = 0; x < h.width; ++x, out += 3) {
            switch (h.bits) {
                case 1: case 2: case 4: case 8: {
                    std::size_t bit = std::size_t(x) * std::size_t(h.bits);
                    unsigned v = (src[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                    std::memcpy(out, pal.At(v), 3);
                    break;
                }
                case 24:
                    out[0] = src[3 * x + 2], out[1] = src[3 * x + 1], out[2] = src[3 * x];
                    break;
                default: {
                    std::uint32_t v;
                    if (h.bits == 16) v = std::uint32_t(src[2 * x] | src[2 * x + 1] << 8);
                    else v = std::uint32_t(src[4 * x]) | std::uint32_t(src[4 * x + 1]) << 8 |
                             std::uint32_t(src[4 * x + 2]) << 16 | std::uint32_t(src[4 * x + 3]) << 24;
                    out[0] = red.Get(v), out[1] = green.Get(v), out[2] = blue.Get(v);
                    if (a) a[x] = alpha.Get(v);
                }
            }
        }
    }
    if (image.HasAlpha()) {
        // Writers often leave the alpha bytes zero: treat a wholly transparent image as opaque.
        const std::uint8_t* a = image.AlphaData();
        if (std::all_of(a, a + image.PixelCount(), [](std::uint8_t v) { return v == 0; })) image.RemoveAlpha();
        else DropOpaqueAlpha(image);
    }
    result.bitmap = std::move(image);
    return result;
}

void Put16(ByteBuffer& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(ByteBuffer& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

ByteBuffer EncodeBmp(const Bitmap& image, const SaveOptions&) {
    std::size_t rowBytes = (std::size_t(image.Width()) * 3 + 3) & ~std::size_t(3);
    std::uint64_t total = 54 + std::uint64_t(rowBytes) * std::uint64_t(image.Height());
    if (total > 0xFFFFFFFFull) Fail("the image is too large for BMP");
    ByteBuffer b;
    b.reserve(std::size_t(total));
    b.push_back('B');
    b.push_back('M');
    Put32(b, std::uint32_t(total));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, std::uint32_t(image.Width()));
    Put32(b, std::uint32_t(image.Height()));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, kRgb);
    Put32(b, std::uint32_t(total - 54));
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    b.resize(std::size_t(total));
    std::uint8_t* dst = b.data() + 54;
    for (int y = image.Height() - 1; y >= 0; --y, dst += rowBytes) {
        const std::uint8_t* s = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            dst[3 * x] = s[3 * x + 2];
            dst[3 * x + 1] = s[3 * x + 1];
            dst[3 * x + 2] = s[3 * x];
        }
        std::memset(dst + 3 * std::size_t(image.Width()), 0, rowBytes - 3 * std::size_t(image.Width()));
    }
    return b;
}

}  // namespace

constexpr const char* kBmpExtensions[] = {"bmp"};
const Codec kBmpCodec{"bmp", "BMP", kBmpExtensions, SniffBmp, DecodeBmp, EncodeBmp};

}  // namespace velmora::codecs
