/*
 * Reads and edits the TIFF structure inside an EXIF APP1 payload in place, through a Tiff view
 * that adds the 6-byte prefix to every offset and applies the block's byte order. Valid() must run
 * before any other read, because it sets that byte order. Ifd() proves that a whole directory lies
 * inside the block, and Entry, Number and the Put helpers rely on that proof without checking
 * bounds again.
 */
#include "codecs/Exif.h"

#include <cstring>
#include <optional>

#include "imaging/Geometry.h"

namespace velmora::codecs {

namespace {

constexpr std::size_t kHeader = 6;  // "Exif\0\0"
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kPixelXTag = 0xA002, kPixelYTag = 0xA003;
constexpr std::uint16_t kTypeShort = 3, kTypeLong = 4, kTypeIfd = 13;

// Bounds-checked access to the TIFF structure inside the payload.
class Tiff {
public:
    // Holds a reference, so the vector must outlive the view and must not be resized while the
    // view is in use.
    explicit Tiff(std::vector<std::uint8_t>& app1) : data_(app1) {}

    bool Valid() const {
        // Needs 14 bytes: the 6-byte prefix plus the 8-byte TIFF header of byte order, the value
        // 42 and the IFD0 offset.
        if (data_.size() < kHeader + 8 || std::memcmp(data_.data(), "Exif\0\0", kHeader) != 0)
            return false;
        const std::uint8_t* t = data_.data() + kHeader;
        if (t[0] == 'I' && t[1] == 'I') little_ = true;
        else if (t[0] == 'M' && t[1] == 'M') little_ = false;
        else return false;
        return U16(2) == 42;
    }
    std::size_t Size() const { return data_.size() - kHeader; }
    std::optional<std::uint32_t> Ifd0() const { return Ifd(U32(4)); }
    // A directory at `off` whose entries and next-directory link lie inside the block.
    std::optional<std::uint32_t> Ifd(std::uint32_t off) const {
        // Offsets count from the TIFF header, so anything below 8 would overlap it. The sums are
        // 64-bit, so a huge offset cannot wrap: a directory at 8 with 3 entries ends at 8 + 2 + 36
        // + 4 = 50, which must not exceed Size().
        if (off < 8 || off + 2ull > Size()) return std::nullopt;
        std::uint64_t end = off + 2ull + 12ull * U16(off) + 4ull;
        if (end > Size()) return std::nullopt;
        return off;
    }
    // The entry of `tag` in the directory at `ifd`, holding one value stored in place.
    std::optional<std::size_t> Entry(std::uint32_t ifd, std::uint16_t tag) const {
        for (std::uint16_t i = 0, n = U16(ifd); i < n; ++i) {
            std::size_t entry = ifd + 2 + 12u * i;
            // Only a count of 1 is accepted, so a SHORT or LONG value sits in the entry's own
            // 4-byte value field.
            if (U16(entry) == tag && U32(entry + 4) == 1) return entry;
        }
        return std::nullopt;
    }
    // A SHORT or LONG value of an entry; writers use either for orientation and sizes.
    std::optional<std::uint32_t> Number(std::size_t entry) const {
        std::uint16_t type = U16(entry + 2);
        if (type == kTypeShort) return U16(entry + 8);
        if (type == kTypeLong) return U32(entry + 8);
        return std::nullopt;
    }
    // Stores `v` in the entry's own type, widening SHORT to LONG when it does not fit.
    void SetNumber(std::size_t entry, std::uint32_t v) {
        // A SHORT keeps its first two value bytes and zeros the rest. Anything larger, such as a
        // width of 70000, turns the entry into a LONG, which a count of 1 still fits in place.
        if (U16(entry + 2) == kTypeShort && v <= 0xFFFF) {
            Put16(entry + 8, std::uint16_t(v));
            Put16(entry + 10, 0);
        } else {
            Put16(entry + 2, kTypeLong);
            Put32(entry + 8, v);
        }
    }
    std::uint16_t U16(std::size_t at) const {
        const std::uint8_t* p = data_.data() + kHeader + at;
        return little_ ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[0] << 8 | p[1]);
    }
    std::uint32_t U32(std::size_t at) const {
        return little_ ? (std::uint32_t(U16(at + 2)) << 16 | U16(at))
                       : (std::uint32_t(U16(at)) << 16 | U16(at + 2));
    }
    void Put16(std::size_t at, std::uint16_t v) {
        std::uint8_t* p = data_.data() + kHeader + at;
        p[little_ ? 0 : 1] = std::uint8_t(v & 0xFF);
        p[little_ ? 1 : 0] = std::uint8_t(v >> 8);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        Put16(at + (little_ ? 0 : 2), std::uint16_t(v & 0xFFFF));
        Put16(at + (little_ ? 2 : 0), std::uint16_t(v >> 16));
    }

private:
    std::vector<std::uint8_t>& data_;
    mutable bool little_ = true;
};

}  // namespace

int ExifOrientation(const std::vector<std::uint8_t>& app1) {
    auto copy = app1;  // Tiff wants a mutable view; blocks are small
    Tiff tiff(copy);
    if (!tiff.Valid()) return 1;
    auto ifd = tiff.Ifd0();
    if (!ifd) return 1;
    auto entry = tiff.Entry(*ifd, kOrientationTag);
    auto value = entry ? tiff.Number(*entry) : std::nullopt;
    // Values such as 0 or 9 fall back to 1, as does an orientation stored in any other type.
    return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
}

bool NormalizeExif(std::vector<std::uint8_t>& app1) {
    Tiff tiff(app1);
    if (!tiff.Valid()) return false;
    auto ifd = tiff.Ifd0();
    if (!ifd) return false;
    if (auto entry = tiff.Entry(*ifd, kOrientationTag); entry && tiff.Number(*entry)) tiff.SetNumber(*entry, 1);
    // The thumbnail shows the old orientation and is not worth rotating; unlinking IFD1 drops it.
    tiff.Put32(*ifd + 2 + 12u * tiff.U16(*ifd), 0);
    return true;
}

void SetExifPixelSize(std::vector<std::uint8_t>& app1, int width, int height) {
    Tiff tiff(app1);
    if (!tiff.Valid()) return;
    auto ifd0 = tiff.Ifd0();
    auto pointer = ifd0 ? tiff.Entry(*ifd0, kExifIfdTag) : std::nullopt;
    // The Exif sub-directory pointer must be LONG or IFD typed before its value is used as an
    // offset.
    if (!pointer || (tiff.U16(*pointer + 2) != kTypeLong && tiff.U16(*pointer + 2) != kTypeIfd)) return;
    auto exif = tiff.Ifd(tiff.U32(*pointer + 8));
    if (!exif) return;
    if (auto x = tiff.Entry(*exif, kPixelXTag); x && tiff.Number(*x)) tiff.SetNumber(*x, std::uint32_t(width));
    if (auto y = tiff.Entry(*exif, kPixelYTag); y && tiff.Number(*y)) tiff.SetNumber(*y, std::uint32_t(height));
}

void ApplyOrientation(Bitmap& image, int orientation) {
    // 1 and any value outside 2..8 leave the bitmap as it is; 2 and 4 flip it in place, and the
    // others replace it with a turned or transposed copy.
    switch (orientation) {
        case 2: FlipHorizontal(image); break;
        case 3: image = RotateQuarterTurns(image, 2); break;
        case 4: FlipVertical(image); break;
        case 5: image = Transpose(image); break;
        case 6: image = RotateQuarterTurns(image, 1); break;
        case 7: image = RotateQuarterTurns(Transpose(image), 2); break;
        case 8: image = RotateQuarterTurns(image, -1); break;
        default: break;
    }
}

}  // namespace velmora::codecs
