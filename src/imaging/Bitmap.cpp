#include "Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "ini/Error.h"

namespace velmora {

namespace {
std::atomic<std::int64_t> g_pixelLimit{Bitmap::kDefaultPixelLimit};

std::unique_ptr<std::uint8_t[]> Allocate(std::size_t bytes) {
    return bytes ? std::make_unique_for_overwrite<std::uint8_t[]>(bytes) : nullptr;
}
}  // namespace

std::int64_t Bitmap::PixelLimit() { return g_pixelLimit.load(); }
void Bitmap::SetPixelLimit(std::int64_t pixels) { g_pixelLimit.store(pixels); }

void Bitmap::CheckSize(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw Error("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
    if (width > INT32_MAX || height > INT32_MAX || (width && height > PixelLimit() / width))
        throw Error("Image too large: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels (limit " + std::to_string(PixelLimit()) + ")");
}

Bitmap Bitmap::Uninitialized(int width, int height, bool withAlpha) {
    CheckSize(width, height);
    Bitmap b;
    b.width_ = width;
    b.height_ = height;
    b.rgb_ = Allocate(b.PixelCount() * 3);
    if (withAlpha) b.alpha_ = Allocate(b.PixelCount());
    return b;
}

Bitmap::Bitmap(int width, int height, Color fill) : Bitmap(Uninitialized(width, height)) { Fill(fill); }

Bitmap::Bitmap(const Bitmap& other) : width_(other.width_), height_(other.height_) {
    rgb_ = Allocate(PixelCount() * 3);
    if (rgb_) std::memcpy(rgb_.get(), other.rgb_.get(), PixelCount() * 3);
    if (other.alpha_) {
        alpha_ = Allocate(PixelCount());
        if (alpha_) std::memcpy(alpha_.get(), other.alpha_.get(), PixelCount());
    }
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      rgb_(std::move(other.rgb_)),
      alpha_(std::move(other.alpha_)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        rgb_ = std::move(other.rgb_);
        alpha_ = std::move(other.alpha_);
    }
    return *this;
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) *this = Bitmap(other);
    return *this;
}

void Bitmap::EnsureAlpha(std::uint8_t value) {
    if (!alpha_) SetAlpha(value);
}

void Bitmap::SetAlpha(std::uint8_t value) {
    if (!alpha_) alpha_ = Allocate(PixelCount());
    if (alpha_) std::memset(alpha_.get(), value, PixelCount());
}

void Bitmap::AllocateAlpha() {
    if (!alpha_) alpha_ = Allocate(PixelCount());
}

void Bitmap::RemoveAlpha() { alpha_.reset(); }

Color Bitmap::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + 3 * std::size_t(x);
    return MakeColor(p[0], p[1], p[2]);
}

void Bitmap::SetPixel(int x, int y, Color c) {
    std::uint8_t* p = Row(y) + 3 * std::size_t(x);
    p[0] = RedOf(c);
    p[1] = GreenOf(c);
    p[2] = BlueOf(c);
}

void Bitmap::SetPixelAlpha(int x, int y, std::uint8_t a) {
    EnsureAlpha();
    AlphaRow(y)[x] = a;
}

void Bitmap::Fill(Color c) {
    const std::size_t n = PixelCount();
    std::uint8_t* p = rgb_.get();
    const std::uint8_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    if (r == g && g == b) {
        if (n) std::memset(p, r, n * 3);
        return;
    }
    for (std::size_t i = 0; i < n; ++i, p += 3) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void Bitmap::Resize(int width, int height, Color fill, std::uint8_t alpha) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    Bitmap out = Uninitialized(width, height, HasAlpha());
    out.Fill(fill);
    if (out.alpha_) std::memset(out.alpha_.get(), alpha, out.PixelCount());
    const int keepW = std::min(width, width_), keepH = std::min(height, height_);
    for (int y = 0; y < keepH; ++y) {
        std::memcpy(out.Row(y), Row(y), std::size_t(keepW) * 3);
        if (alpha_) std::memcpy(out.AlphaRow(y), AlphaRow(y), std::size_t(keepW));
    }
    *this = std::move(out);
}

bool Bitmap::operator==(const Bitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_ || HasAlpha() != other.HasAlpha()) return false;
    const std::size_t n = PixelCount();
    if (n && std::memcmp(rgb_.get(), other.rgb_.get(), n * 3) != 0) return false;
    return !alpha_ || !n || std::memcmp(alpha_.get(), other.alpha_.get(), n) == 0;
}

}  // namespace velmora
