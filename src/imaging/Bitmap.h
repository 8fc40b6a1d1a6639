#pragma once
// A layer bitmap: 8-bit RGB rows (interleaved, no row padding) and an optional separate 8-bit
// alpha plane; no alpha plane means every pixel is opaque. Colours are straight, not
// premultiplied, because the compositing rule is stated on straight colours.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Color.h"

namespace velmora {

// Planes of a megabyte and more go back to a small process-wide pool when freed, so the next
// image of a run reuses them instead of page-faulting fresh memory in (Bitmap.cpp).
struct BitmapPlaneDeleter {
    std::size_t capacity = 0;
    void operator()(std::uint8_t* p) const noexcept;
};

class Bitmap {
public:
    // Above this many pixels an allocation (and so a load) fails with a clear error.
    static constexpr std::int64_t kDefaultPixelLimit = 256'000'000;
    static std::int64_t PixelLimit();
    static void SetPixelLimit(std::int64_t pixels);
    // Throws Error when width × height is negative, overflows or exceeds the pixel limit.
    static void CheckSize(std::int64_t width, std::int64_t height);
    // Gives the planes kept for reuse back to the system (after a run, the pool holds up to 256 MB).
    static void ReleasePooledPlanes();

    Bitmap() = default;  // empty, 0 × 0
    // Every pixel `fill`, no alpha plane.
    Bitmap(int width, int height, Color fill = kBlack);
    // Contents left undefined: for decoders and operations that write every pixel.
    static Bitmap Uninitialized(int width, int height, bool withAlpha = false);

    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    // A moved-from bitmap is empty (0 × 0), never a size without pixels.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::size_t PixelCount() const { return std::size_t(width_) * std::size_t(height_); }
    std::size_t Stride() const { return std::size_t(width_) * 3; }

    std::uint8_t* Data() { return rgb_.get(); }
    const std::uint8_t* Data() const { return rgb_.get(); }
    std::uint8_t* Row(int y) { return rgb_.get() + Stride() * std::size_t(y); }
    const std::uint8_t* Row(int y) const { return rgb_.get() + Stride() * std::size_t(y); }

    bool HasAlpha() const { return alpha_ != nullptr; }
    std::uint8_t* AlphaData() { return alpha_.get(); }
    const std::uint8_t* AlphaData() const { return alpha_.get(); }
    std::uint8_t* AlphaRow(int y) { return alpha_.get() + std::size_t(width_) * std::size_t(y); }
    const std::uint8_t* AlphaRow(int y) const { return alpha_.get() + std::size_t(width_) * std::size_t(y); }
    // Creates the alpha plane with every pixel `value` when there is none; keeps an existing one.
    void EnsureAlpha(std::uint8_t value = 255);
    // Replaces or creates the alpha plane with every pixel `value`.
    void SetAlpha(std::uint8_t value);
    void RemoveAlpha();
    // Creates the alpha plane with undefined contents (the caller writes every value).
    void AllocateAlpha();

    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    std::uint8_t Alpha(int x, int y) const { return alpha_ ? AlphaRow(y)[x] : 255; }
    void SetPixelAlpha(int x, int y, std::uint8_t a);  // creates the plane (255) when absent

    void Fill(Color c);
    // New size; the top-left content stays where it is, the added area is `fill` (alpha `alpha`
    // when there is an alpha plane). A size of 0 or less in either direction makes it empty.
    void Resize(int width, int height, Color fill, std::uint8_t alpha = 255);

    bool operator==(const Bitmap& other) const;

private:
    using Plane = std::unique_ptr<std::uint8_t[], BitmapPlaneDeleter>;
    static Plane AllocatePlane(std::size_t bytes);

    int width_ = 0;
    int height_ = 0;
    Plane rgb_;
    Plane alpha_;
};

// Drops the alpha plane when every value is 255: an opaque image is stored without one.
void DropOpaqueAlpha(Bitmap& bitmap);

}  // namespace velmora
