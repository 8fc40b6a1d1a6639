#include "codecs/Exif.h"

#include <cstring>
#include <optional>

#include "imaging/Geometry.h"

namespace velmora::codecs {

namespace {

constexpr std::size_t kHeader = 6;  // "Exif\0\0"
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

// Bounds-checked access to the TIFF structure inside the payload.
class Tiff {
public:
    explicit Tiff(std::vector<std::uint8_t>& app1) : data_(app1) {}

    bool Valid() const {
        if (data_.size() < kHeader + 8 || std::memcmp(data_.data(), "Exif\0\0", kHeader) != 0)
            return false;
        const std::uint8_t* t = data_.data() + kHeader;
        if (t[0] == 'I' && t[1] == 'I') little_ = true;
        else if (t[0] == 'M' && t[1] == 'M') little_ = false;
        else return false;
        return U16(2) == 42;
    }
    std::size_t Size() const { return data_.size() - kHeader; }
    std::optional<std::uint32_t> Ifd0() const {
        std::uint32_t off = U32(4);
        if (off < 8 || off + 2ull > Size()) return std::nullopt;
        std::uint64_t end = off + 2ull + 12ull * U16(off) + 4ull;
        if (end > Size()) return std::nullopt;
        return off;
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
    std::uint16_t count = tiff.U16(*ifd);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::size_t entry = *ifd + 2 + 12u * i;
        if (tiff.U16(entry) == kOrientationTag && tiff.U16(entry + 2) == kTypeShort) {
            int value = tiff.U16(entry + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

bool NormalizeExif(std::vector<std::uint8_t>& app1) {
    Tiff tiff(app1);
    if (!tiff.Valid()) return false;
    auto ifd = tiff.Ifd0();
    if (!ifd) return false;
    std::uint16_t count = tiff.U16(*ifd);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::size_t entry = *ifd + 2 + 12u * i;
        if (tiff.U16(entry) == kOrientationTag && tiff.U16(entry + 2) == kTypeShort) tiff.Put16(entry + 8, 1);
    }
    // The thumbnail shows the old orientation and is not worth rotating; unlinking IFD1 drops it.
    tiff.Put32(*ifd + 2 + 12u * count, 0);
    return true;
}

void ApplyOrientation(Bitmap& image, int orientation) {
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
