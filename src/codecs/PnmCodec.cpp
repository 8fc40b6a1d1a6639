// PBM/PGM/PPM (P1..P6), read here. Samples above 8 bits are scaled to 8 with rounding.
#include <cstring>

#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

// A cursor over the whole file: each read starts at pos_, moves it past what it consumed and calls
// Fail on malformed or short input, so reads must come in the order the format lays them out.
class Parser {
public:
    explicit Parser(Bytes b) : b_(b) {}
    // Skips white space and comments, then reads a decimal number.
    std::uint32_t Number() {
        SkipSpace();
        if (pos_ >= b_.size()) Fail("the file is truncated");
        if (b_[pos_] < '0' || b_[pos_] > '9') Fail("a number was expected");
        // Accumulated in 64 bits so the range test below sees the overflow before narrowing;
        // "4294967296" fails on its last digit.
        std::uint64_t v = 0;
        while (pos_ < b_.size() && b_[pos_] >= '0' && b_[pos_] <= '9') {
            v = v * 10 + (b_[pos_++] - '0');
            if (v > 0xFFFFFFFFull) Fail("number out of range");
        }
        return std::uint32_t(v);
    }
    // P1 packs digits with or without separators.
    int Bit() {
        // Each call takes a single character, so "1 0" and "10" both give two bits.
        SkipSpace();
        if (pos_ >= b_.size()) Fail("the file is truncated");
        std::uint8_t c = b_[pos_++];
        if (c != '0' && c != '1') Fail("invalid bit value");
        return c - '0';
    }
    // After the header's last number comes exactly one white-space byte, then binary data.
    void EndHeader() {
        // No SkipSpace here: the first binary byte may itself look like white space or '#', and
        // skipping it would shift all pixel data.
        if (pos_ >= b_.size() || !IsSpace(b_[pos_])) Fail("the file is truncated");
        ++pos_;
    }
    const std::uint8_t* Take(std::size_t n) {
        // Written as a subtraction because pos_ never passes the end, so it cannot wrap, whereas
        // pos_ + n could overflow.
        if (n > b_.size() - pos_) Fail("the file is truncated");
        const std::uint8_t* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }
    void Seek(std::size_t p) { pos_ = p; }

private:
    static bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    // A comment runs to the line end; the end-of-line byte is then consumed as white space on the
    // next pass.
    void SkipSpace() {
        while (pos_ < b_.size()) {
            if (IsSpace(b_[pos_])) ++pos_;
            else if (b_[pos_] == '#') {
                while (pos_ < b_.size() && b_[pos_] != '\n' && b_[pos_] != '\r') ++pos_;
            } else break;
        }
    }
    Bytes b_;
    std::size_t pos_ = 0;
};

// The magic must be followed by a separator or a comment, so "P7" and "P6x" are rejected.
bool SniffPnm(Bytes b) {
    return b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' &&
           (b[2] == ' ' || b[2] == '\n' || b[2] == '\r' || b[2] == '\t' || b[2] == '#');
}

LoadedImage DecodePnm(Bytes bytes) {
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') Fail("not a PNM file");
    int kind = bytes[1] - '0';
    Parser p(bytes);
    p.Seek(2);
    std::uint32_t width = p.Number(), height = p.Number();
    bool bitmap = kind == 1 || kind == 4;
    // Bitmaps carry no maximum in the header; 1 lets them pass the range test below.
    std::uint32_t maxval = bitmap ? 1 : p.Number();
    if (width == 0 || height == 0) Fail("invalid image size");
    if (maxval == 0 || maxval > 65535) Fail("invalid maximum value");
    Bitmap::CheckSize(width, height);
    bool ascii = kind <= 3;
    bool color = kind == 3 || kind == 6;
    if (!ascii) p.EndHeader();

    // Check the pixel data's size before allocating for it.
    std::size_t channels = color ? 3 : 1;
    std::size_t count = std::size_t(width) * height;
    if (kind == 4) {
        // P4 rows are padded to whole bytes: a width of 10 needs 2 bytes per row.
        std::size_t need = (std::size_t(width) + 7) / 8 * height;
        const std::uint8_t* data = p.Take(need);
        Bitmap image = Bitmap::Uninitialized(int(width), int(height));
        std::size_t rowBytes = (std::size_t(width) + 7) / 8;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* out = image.Row(int(y));
            for (std::uint32_t x = 0; x < width; ++x) {
                // Bits run most significant first, and a set bit is black; x = 9 reads bit 6 of
                // the row's second byte.
                std::uint8_t v = (data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
        }
        return LoadedImage{std::move(image), {}};
    }
    if (!ascii) {
        std::size_t sampleBytes = maxval > 255 ? 2 : 1;
        // The whole file's size is an upper bound checked before allocating; Take later checks the
        // exact amount from the current position.
        if (count * channels * sampleBytes > bytes.size()) Fail("the file is truncated");
    } else if (count > bytes.size()) {
        Fail("the file is truncated");  // ASCII needs at least one byte per pixel
    }

    Bitmap image = Bitmap::Uninitialized(int(width), int(height));
    std::uint8_t* out = image.Data();
    // Rounds to nearest: maxval 1023 and v 512 give (130560 + 511) / 1023 = 128.
    auto scale = [maxval](std::uint32_t v) -> std::uint8_t {
        if (v > maxval) Fail("sample above the maximum value");
        return maxval == 255 ? std::uint8_t(v) : std::uint8_t((std::uint64_t(v) * 255 + maxval / 2) / maxval);
    };
    if (kind == 1) {
        for (std::size_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = p.Bit() ? 0 : 255;
    } else if (ascii) {
        for (std::size_t i = 0; i < count; ++i, out += 3) {
            if (color) {
                // The comma operator sequences the three reads, so samples are taken in R, G, B
                // order.
                out[0] = scale(p.Number()), out[1] = scale(p.Number()), out[2] = scale(p.Number());
            } else {
                out[0] = out[1] = out[2] = scale(p.Number());
            }
        }
    } else {
        bool wide = maxval > 255;
        const std::uint8_t* d = p.Take(count * channels * (wide ? 2 : 1));
        auto sample = [&]() -> std::uint8_t {
            // Wide samples are big-endian: bytes 0x01 0x00 give 256.
            std::uint32_t v = wide ? std::uint32_t(d[0] << 8 | d[1]) : d[0];
            d += wide ? 2 : 1;
            return scale(v);
        };
        for (std::size_t i = 0; i < count; ++i, out += 3) {
            if (color) {
                out[0] = sample(), out[1] = sample(), out[2] = sample();
            } else {
                out[0] = out[1] = out[2] = sample();
            }
        }
    }
    return LoadedImage{std::move(image), {}};
}

}  // namespace

constexpr const char* kPnmExtensions[] = {"pbm", "pgm", "ppm", "pnm"};
// Registered with a sniffer and a decoder, and nullptr in the encoder's place.
const Codec kPnmCodec{"pnm", "PNM", kPnmExtensions, SniffPnm, DecodePnm, nullptr};

}  // namespace velmora::codecs
