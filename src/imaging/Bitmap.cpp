#include "Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELMORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELMORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELMORA_POISON(p, n) ((void)(p), (void)(n))
#define VELMORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/Error.h"

namespace velmora {

namespace {
std::atomic<std::int64_t> g_pixelLimit{Bitmap::kDefaultPixelLimit};

// The allocator hands blocks this large straight back to the system on free, and a fresh block
// costs a page fault per 4 KB (a 4000 × 3000 image: about 20 ms). A run allocates the same few
// sizes image after image, so freed planes are kept for reuse, within a bound.
constexpr std::size_t kPooledBytes = std::size_t(1) << 20;
constexpr std::size_t kPoolBytes = std::size_t(256) << 20;
constexpr std::size_t kPoolBlocks = 16;

// Set when the pool is destroyed at exit; planes freed later go straight back to the system.
constinit std::atomic<bool> g_poolClosed{false};

class PlanePool {
public:
    ~PlanePool() {
        std::lock_guard lock(mutex_);
        g_poolClosed = true;
        for (const Block& b : blocks_) Release(b);
    }

    // The smallest kept block of at least `bytes` that wastes no more than a quarter; null if none.
    std::uint8_t* Take(std::size_t bytes, std::size_t& capacity) {
        std::lock_guard lock(mutex_);
        auto best = blocks_.end();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->capacity >= bytes && it->capacity - bytes <= bytes / 4 &&
                (best == blocks_.end() || it->capacity < best->capacity))
                best = it;
        if (best == blocks_.end()) return nullptr;
        std::uint8_t* p = best->p;
        capacity = best->capacity;
        total_ -= capacity;
        blocks_.erase(best);
        VELMORA_UNPOISON(p, capacity);
        return p;
    }

    void Give(std::uint8_t* p, std::size_t capacity) {
        std::lock_guard lock(mutex_);
        if (capacity > kPoolBytes) return Release({p, capacity});
        VELMORA_POISON(p, capacity);  // a use after free still shows under the sanitizer
        blocks_.push_back({p, capacity});
        total_ += capacity;
        while (total_ > kPoolBytes || blocks_.size() > kPoolBlocks) {
            total_ -= blocks_.front().capacity;
            Release(blocks_.front());
            blocks_.erase(blocks_.begin());
        }
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        for (const Block& b : blocks_) Release(b);
        blocks_.clear();
        total_ = 0;
    }

private:
    struct Block {
        std::uint8_t* p;
        std::size_t capacity;
    };
    static void Release(const Block& b) {
        VELMORA_UNPOISON(b.p, b.capacity);
        ::operator delete(b.p);
    }
    std::mutex mutex_;
    std::vector<Block> blocks_;  // oldest first
    std::size_t total_ = 0;
};

PlanePool& Pool() {
    static PlanePool pool;
    return pool;
}
}  // namespace

void BitmapPlaneDeleter::operator()(std::uint8_t* p) const noexcept {
    if (capacity >= kPooledBytes && !g_poolClosed) {
        try {
            Pool().Give(p, capacity);
            return;
        } catch (...) {  // no room to keep it: free it
        }
    }
    ::operator delete(p);
}

Bitmap::Plane Bitmap::AllocatePlane(std::size_t bytes) {
    if (!bytes) return nullptr;
    std::size_t capacity = bytes;
    const bool pooled = bytes >= kPooledBytes && !g_poolClosed;
    std::uint8_t* p = pooled ? Pool().Take(bytes, capacity) : nullptr;
    if (!p) {
        // An eighth more than asked: effects grow a layer a little at each step, and the slack
        // lets the next step reuse this block instead of faulting a fresh one in. Pages never
        // touched cost no memory.
        capacity = pooled ? bytes + bytes / 8 : bytes;
        p = static_cast<std::uint8_t*>(::operator new(capacity));
    }
    VELMORA_POISON(p + bytes, capacity - bytes);  // a read past the plane still shows under the sanitizer
    return Plane(p, BitmapPlaneDeleter{capacity});
}

void Bitmap::ReleasePooledPlanes() {
    if (!g_poolClosed) Pool().Clear();
#if defined(__GLIBC__)
    ::malloc_trim(0);  // freed blocks of the heap's arenas stay mapped until trimmed
#endif
}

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
    b.rgb_ = AllocatePlane(b.PixelCount() * 3);
    if (withAlpha) b.alpha_ = AllocatePlane(b.PixelCount());
    return b;
}

Bitmap::Bitmap(int width, int height, Color fill) : Bitmap(Uninitialized(width, height)) { Fill(fill); }

Bitmap::Bitmap(const Bitmap& other) : width_(other.width_), height_(other.height_) {
    rgb_ = AllocatePlane(PixelCount() * 3);
    if (rgb_) std::memcpy(rgb_.get(), other.rgb_.get(), PixelCount() * 3);
    if (other.alpha_) {
        alpha_ = AllocatePlane(PixelCount());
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
    if (!alpha_) alpha_ = AllocatePlane(PixelCount());
    if (alpha_) std::memset(alpha_.get(), value, PixelCount());
}

void Bitmap::AllocateAlpha() {
    if (!alpha_) alpha_ = AllocatePlane(PixelCount());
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

void DropOpaqueAlpha(Bitmap& bitmap) {
    if (!bitmap.HasAlpha()) return;
    const std::uint8_t* a = bitmap.AlphaData();
    const bool opaque = std::all_of(a, a + bitmap.PixelCount(), [](std::uint8_t v) { return v == 255; });
    if (opaque) bitmap.RemoveAlpha();
}

}  // namespace velmora
