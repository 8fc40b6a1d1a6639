#include "imaging/Effects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "imaging/Simd.h"

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora {

namespace {

// The blur in fixed point: 14-bit weights summing to exactly one (so flat areas stay exactly
// flat), rows kept with 7 fractional bits so every product fits the 16-bit multiply-add of SSE2.
// The kernel spans −R..R with R = ceil(3σ): beyond that the weights are below 1/90 of the centre
// and together below 0.3 %, invisible after rounding to 8 bits.
using blur::kColumnShift;
using blur::kOne;
using blur::kRowBits;
using blur::kRowShift;
// Rows are cut into blocks; a block whose whole input window is one value gets that value
// without arithmetic. Watermark layers are mostly clear or solid, so most blocks are.
using blur::kBlock;

// The soft shadow's wide kernels at the level in force (WideKernels.h); null at the baseline.
// Both wide sets take the same arguments.
struct WideShadow {
    int (*rowConvolve)(const std::uint8_t*, int, int, const std::int32_t*, int, std::int16_t*);
    int (*columnConvolve)(const std::int16_t* const*, int, int, const std::int32_t*, int, std::uint8_t*);
    void (*rowFlags)(const std::uint8_t*, int, int, int, std::int16_t*, std::int16_t*);
    void (*columnFlat)(const std::int16_t* const*, int, int, std::uint8_t*);
    void (*makeShadowColour)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*);
    int (*layShadow)(std::uint8_t*, const std::uint8_t*, std::uint8_t*, int, int, const std::uint8_t*);
    void (*stream)(std::uint8_t*, const std::uint8_t*, std::size_t);
};

const WideShadow* WideShadowKernels() {
#if defined(__x86_64__)
    static constexpr WideShadow kAvx512{avx512::RowConvolve, avx512::ColumnConvolve, avx512::RowFlags,
                                        avx512::ColumnFlat,  avx512::MakeShadowColour, avx512::LayShadow,
                                        avx512::Stream};
    static constexpr WideShadow kAvx2{avx2::RowConvolve, avx2::ColumnConvolve, avx2::RowFlags, avx2::ColumnFlat,
                                      avx2::MakeShadowColour, avx2::LayShadow, avx2::Stream};
    switch (SimdLevel()) {
    case Simd::Avx512: return &kAvx512;
    case Simd::Avx2: return &kAvx2;
    case Simd::Baseline: break;
    }
#endif
    return nullptr;
}
#if defined(__x86_64__)
constexpr std::size_t kWideShadowColourBytes = std::max(avx512::kShadowColourBytes, avx2::kShadowColourBytes);
#endif

std::vector<std::int16_t> GaussianKernel(double sigma) {
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> g(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += g[std::size_t(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<std::int16_t> w(g.size());
    int total = 0;
    for (std::size_t i = 0; i < g.size(); ++i) total += w[i] = std::int16_t(std::lround(g[i] / sum * kOne));
    w[std::size_t(radius)] = std::int16_t(w[std::size_t(radius)] + kOne - total);
    return w;
}


// Weight pairs (w_k, w_k+1) packed for the 16-bit multiply-add; an odd last tap pairs with 0.
std::vector<std::int32_t> WeightPairs(const std::vector<std::int16_t>& kernel) {
    std::vector<std::int32_t> pairs((kernel.size() + 1) / 2);
    for (std::size_t k = 0; k < kernel.size(); k += 2) {
        const int w1 = k + 1 < kernel.size() ? kernel[k + 1] : 0;
        pairs[k / 2] = std::int32_t(std::uint32_t(std::uint16_t(kernel[k])) | (std::uint32_t(w1) << 16));
    }
    return pairs;
}

// Weighted sums of `taps` inputs for outputs x0..x1−1: in(x + k) for k = 0..taps−1, where `in`
// reads either along a padded row or down a column of rows. Eight outputs at a time with SSE2.
template <typename Load8, typename LoadOne, typename Store8, typename StoreOne>
void Convolve(int x0, int x1, std::span<const std::int16_t> kernel, std::span<const std::int32_t> pairs,
              Load8 load8, LoadOne loadOne, Store8 store8, StoreOne storeOne) {
    const int taps = int(kernel.size());
    int x = x0;
#if defined(__SSE2__)
    for (; x + 8 <= x1; x += 8) {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        for (int k = 0; k < taps; k += 2) {
            const __m128i weights = _mm_set1_epi32(pairs[std::size_t(k / 2)]);
            const __m128i a = load8(x, k), b = k + 1 < taps ? load8(x, k + 1) : _mm_setzero_si128();
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
        }
        store8(x, lo, hi);
    }
#else
    (void)pairs;
    (void)load8;
    (void)store8;
#endif
    for (; x < x1; ++x) {
        std::int32_t acc = 0;
        for (int k = 0; k < taps; ++k) acc += kernel[std::size_t(k)] * std::int32_t(loadOne(x, k));
        storeOne(x, acc);
    }
}


// The bitmap grown to w × h with the old content at (m, m), produced a row at a time where it is
// needed; new pixels black with alpha 0, old ones keep their alpha (255 without a plane).
struct GrownRows {
    const Bitmap& source;
    int w, h, m;

    void Alpha(int y, std::uint8_t* a) const {
        const int sy = y - m;
        if (sy < 0 || sy >= source.Height()) {
            std::memset(a, 0, std::size_t(w));
            return;
        }
        std::memset(a, 0, std::size_t(m));
        if (source.HasAlpha())
            std::memcpy(a + m, source.AlphaRow(sy), std::size_t(source.Width()));
        else
            std::memset(a + m, 255, std::size_t(source.Width()));
        std::memset(a + m + source.Width(), 0, std::size_t(w - m - source.Width()));
    }

    void Colours(int y, std::uint8_t* row) const {
        const int sy = y - m;
        if (sy < 0 || sy >= source.Height()) {
            std::memset(row, 0, 3 * std::size_t(w));
            return;
        }
        std::memset(row, 0, 3 * std::size_t(m));
        std::memcpy(row + 3 * std::size_t(m), source.Row(sy), source.Stride());
        std::memset(row + 3 * std::size_t(m) + source.Stride(), 0, 3 * std::size_t(w - m - source.Width()));
    }
};

// The shadow before its shift: the grown alpha plane blurred (or, for r <= 0, as it is), produced
// row by row in order from a ring of row-pass results, with no full-size buffers. Only the rows
// that hold the old content can be anything but clear, so only they take ring slots: the ring is
// as deep as the kernel or the content, whichever is less, and a huge radius on a small layer
// costs no memory to speak of.
class ShadowRows {
public:
    ShadowRows(const GrownRows& plane, double sigma)
        : plane_(plane), w_(plane.w), h_(plane.h), blur_(sigma > 0),
          kernel_(blur_ ? GaussianKernel(sigma) : std::vector<std::int16_t>{std::int16_t(kOne)}),
          pairs_(WeightPairs(kernel_)), radius_(int(kernel_.size() / 2)), blocks_((w_ + kBlock - 1) / kBlock),
          first_(plane.m), last_(plane.m + plane.source.Height() - 1),
          ring_(std::max(1, std::min(int(kernel_.size()), plane.source.Height()))),
          rows_(blur_ ? std::size_t(w_) * std::size_t(ring_) : 0),
          copies_(blur_ ? 0 : std::size_t(w_) * std::size_t(ring_)),
          flags_(std::size_t(blocks_) * std::size_t(ring_)), padded_(std::size_t(w_) + 2 * std::size_t(radius_) + 16),
          out_(std::size_t(w_)), clearFlags_(std::size_t(blocks_)),
          clearBytes_(blur_ ? 0 : std::size_t(w_)) {}

    // Makes sure every plane row up to `row` has been read.
    void ReadUpTo(int row) {
        for (row = std::min(row, h_ - 1); read_ < row;) ReadRow(++read_);
    }

    // The unshifted shadow of row y; rows must be asked for in increasing order.
    const std::uint8_t* Row(int y) {
        ReadUpTo(y + radius_);
        if (!blur_) return Content(y) ? copies_.data() + Slot(y) * std::size_t(w_) : clearBytes_.data();
        // Clear rows add nothing to any sum: the arithmetic uses only the others (their weights
        // re-paired), the flat test each distinct row once. Tap k reads row clamp(y + k − R); the
        // taps reading content rows are one run [k0, k1], the others read clear rows.
        tapKernel_.clear();
        tapWindow_.clear();
        flagRows_.clear();
        const int taps = int(kernel_.size());
        const int k0 = first_ == 0 ? 0 : std::clamp(first_ - y + radius_, 0, taps);
        const int k1 = last_ == h_ - 1 ? taps - 1 : std::clamp(last_ - y + radius_, -1, taps - 1);
        if (k0 > 0 || k1 < k0) flagRows_.push_back(clearFlags_.data());
        for (int k = k0; k <= k1; ++k) {
            const std::size_t slot = Slot(std::clamp(y + k - radius_, 0, h_ - 1));
            const std::int16_t* flags = flags_.data() + slot * std::size_t(blocks_);
            if (flagRows_.empty() || flagRows_.back() != flags) flagRows_.push_back(flags);
            if (!zeroRow_[slot]) {
                tapKernel_.push_back(kernel_[std::size_t(k)]);
                tapWindow_.push_back(rows_.data() + slot * std::size_t(w_));
            }
        }
        if (k0 <= k1 && k1 < taps - 1) flagRows_.push_back(clearFlags_.data());
        tapPairs_.assign((tapKernel_.size() + 1) / 2, 0);
        for (std::size_t k = 0; k < tapKernel_.size(); k += 2) {
            const int w1 = k + 1 < tapKernel_.size() ? tapKernel_[k + 1] : 0;
            tapPairs_[k / 2] = std::int32_t(std::uint32_t(std::uint16_t(tapKernel_[k])) | (std::uint32_t(w1) << 16));
        }
        std::uint8_t* o = out_.data();
#if defined(__x86_64__)
        if (wide_) wide_->columnFlat(flagRows_.data(), int(flagRows_.size()), blocks_, flat_.data());
#endif
        for (int b = 0; b < blocks_;) {
            // A run of blocks that need arithmetic is done in one go.
            int e = b;
            while (e < blocks_ && !FlatColumn(e, o)) ++e;
            if (e == b) {
                ++b;
                continue;
            }
            int x0 = b * kBlock;
            const int x1 = std::min(w_, e * kBlock);
            b = e;
#if defined(__x86_64__)
            if (wide_) x0 = wide_->columnConvolve(tapWindow_.data(), x0, x1, tapPairs_.data(), int(tapKernel_.size()), o);
#endif
            Convolve(
                x0, x1, tapKernel_, tapPairs_,
#if defined(__SSE2__)
                [&](int x, int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tapWindow_[std::size_t(k)] + x)); },
#else
                [](int, int) { return 0; },
#endif
                [&](int x, int k) { return tapWindow_[std::size_t(k)][x]; },
#if defined(__SSE2__)
                [&](int x, __m128i lo, __m128i hi) {
                    const __m128i half = _mm_set1_epi32(1 << (kColumnShift - 1));
                    lo = _mm_srai_epi32(_mm_add_epi32(lo, half), kColumnShift);
                    hi = _mm_srai_epi32(_mm_add_epi32(hi, half), kColumnShift);
                    const __m128i words = _mm_packs_epi32(lo, hi);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(words, words));
                },
#else
                [](int, int, int) {},
#endif
                [&](int x, std::int32_t acc) { o[x] = std::uint8_t((acc + (1 << (kColumnShift - 1))) >> kColumnShift); });
        }
        return o;
    }

private:
    bool Content(int row) const { return row >= first_ && row <= last_; }
    // The ring slot of a content row.
    std::size_t Slot(int row) const { return std::size_t((row - first_) % ring_); }

    // True, with the block written, when every window row has block b flat at one value.
    bool FlatColumn(int b, std::uint8_t* o) const {
        const std::int16_t first = flagRows_[0][b];
        if (wide_) {
            if (!flat_[std::size_t(b)]) return false;
        } else {
            if (first < 0) return false;
            for (std::size_t k = 1; k < flagRows_.size(); ++k)
                if (flagRows_[k][b] != first) return false;
        }
        const int x0 = b * kBlock, x1 = std::min(w_, x0 + kBlock);
        std::memset(o + x0, first, std::size_t(x1 - x0));
        return true;
    }
    std::int16_t& Flag(int row, int block) { return flags_[Slot(row) * std::size_t(blocks_) + std::size_t(block)]; }

    // Row pass of one plane row into the ring (or a plain copy without blur); −1 flags a block
    // whose window is not one value.
    void ReadRow(int y) {
        if (!Content(y)) return;  // clear: served by the shared clear row
        if (!blur_) {
            plane_.Alpha(y, copies_.data() + Slot(y) * std::size_t(w_));
            return;
        }
        plane_.Alpha(y, padded_.data() + radius_);
        std::int16_t* r = rows_.data() + Slot(y) * std::size_t(w_);
        // A clear row (the margins) blurs to nothing; the column pass leaves it out.
        zeroRow_[Slot(y)] = AllEqual(padded_.data() + radius_, std::size_t(w_), 0);
        if (zeroRow_[Slot(y)]) {
            std::fill_n(&Flag(y, 0), blocks_, std::int16_t(0));
            std::fill_n(r, w_, std::int16_t(0));
            return;
        }
        std::fill_n(padded_.begin(), radius_, padded_[std::size_t(radius_)]);
        std::fill_n(padded_.begin() + radius_ + w_, radius_, padded_[std::size_t(radius_ + w_ - 1)]);
        const std::uint8_t* p = padded_.data();
        // Taps reading only zeros add nothing: each run uses just the taps that reach the
        // non-zero span [c0, c1) of the padded row, which keeps huge kernels affordable.
        const std::size_t paddedLen = std::size_t(w_) + 2 * std::size_t(radius_);
        const auto nonZero = [](std::uint8_t v) { return v != 0; };
        const int c0 = int(std::find_if(p, p + paddedLen, nonZero) - p);
        const int c1 = int(paddedLen - std::size_t(std::find_if(std::make_reverse_iterator(p + paddedLen),
                                                                std::make_reverse_iterator(p), nonZero) -
                                                   std::make_reverse_iterator(p + paddedLen)));
#if defined(__x86_64__)
        if (wide_) wide_->rowFlags(p, w_, radius_, blocks_, &Flag(y, 0), r);
#endif
        for (int b = 0; b < blocks_ && !wide_; ++b) {
            const int x0 = b * kBlock, x1 = std::min(w_, x0 + kBlock);
            std::int16_t& flag = Flag(y, b);
            if (AllEqual(p + x0, std::size_t(x1 - x0 + 2 * radius_), p[x0])) {
                flag = std::int16_t(p[x0]);
                std::fill(r + x0, r + x1, std::int16_t(p[x0] << kRowBits));
            } else {
                flag = -1;
            }
        }
        for (int b = 0; b < blocks_;) {
            // A run of blocks that need arithmetic is done in one go.
            int e = b;
            while (e < blocks_ && Flag(y, e) < 0) ++e;
            if (e == b) {
                ++b;
                continue;
            }
            int x0 = b * kBlock;
            const int x1 = std::min(w_, e * kBlock);
            b = e;
            // Taps k0..k1 (k0 even, so the weight pairs stay aligned) reach the non-zero span.
            const int k0 = std::max(0, c0 - (x1 - 1)) & ~1, k1 = std::min(2 * radius_, c1 - 1 - x0);
            const std::uint8_t* q = p + k0;
            const std::span<const std::int16_t> taps(kernel_.data() + k0, std::size_t(k1 - k0 + 1));
            const std::span<const std::int32_t> pairs(pairs_.data() + k0 / 2, pairs_.size() - std::size_t(k0 / 2));
#if defined(__x86_64__)
            if (wide_) x0 = wide_->rowConvolve(q, x0, x1, pairs.data(), int(taps.size()), r);
#endif
            Convolve(
                x0, x1, taps, pairs,
#if defined(__SSE2__)
                [&](int x, int k) {
                    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + x + k)), _mm_setzero_si128());
                },
#else
                [](int, int) { return 0; },
#endif
                [&](int x, int k) { return q[x + k]; },
#if defined(__SSE2__)
                [&](int x, __m128i lo, __m128i hi) {
                    const __m128i half = _mm_set1_epi32(1 << (kRowShift - 1));
                    lo = _mm_srai_epi32(_mm_add_epi32(lo, half), kRowShift);
                    hi = _mm_srai_epi32(_mm_add_epi32(hi, half), kRowShift);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), _mm_packs_epi32(lo, hi));
                },
#else
                [](int, int, int) {},
#endif
                [&](int x, std::int32_t acc) { r[x] = std::int16_t((acc + (1 << (kRowShift - 1))) >> kRowShift); });
        }
    }

    const GrownRows& plane_;
    int w_, h_;
    bool blur_;
    const WideShadow* wide_ = WideShadowKernels();
    std::vector<std::int16_t> kernel_;
    std::vector<std::int32_t> pairs_;
    int radius_, blocks_;
    int first_, last_;  // the rows holding the old content; all others are clear
    int ring_;
    std::vector<std::int16_t> rows_;
    std::vector<std::uint8_t> copies_;
    std::vector<std::int16_t> flags_;
    std::vector<std::uint8_t> padded_, out_;
    std::vector<std::int16_t> clearFlags_;
    std::vector<std::uint8_t> clearBytes_;
    std::vector<const std::int16_t*> flagRows_;  // the flags of each distinct window row
    std::vector<std::uint8_t> flat_ = std::vector<std::uint8_t>(std::size_t(blocks_));  // wide path
    std::vector<std::uint8_t> zeroRow_ = std::vector<std::uint8_t>(std::size_t(ring_));  // per ring slot
    std::vector<std::int16_t> tapKernel_;  // the column window's weights and rows that are not clear
    std::vector<std::int32_t> tapPairs_;
    std::vector<const std::int16_t*> tapWindow_;
    int read_ = -1;
};

}  // namespace

void KeyColor(Bitmap& b, Color key) {
    if (b.Empty()) return;
    // A new plane is written in the same pass, not filled with 255 first.
    const bool fresh = !b.HasAlpha();
    if (fresh) b.AllocateAlpha();
    const std::uint8_t r = RedOf(key), g = GreenOf(key), bl = BlueOf(key);
#if defined(__x86_64__)
    const Simd level = SimdLevel();
#endif
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* p = b.Row(y);
        std::uint8_t* a = b.AlphaRow(y);
        int x = 0;
#if defined(__x86_64__)
        if (level == Simd::Avx512) x = avx512::KeyRow(p, a, fresh, b.Width(), r, g, bl);
        else if (level == Simd::Avx2) x = avx2::KeyRow(p, a, fresh, b.Width(), r, g, bl);
#endif
        for (p += 3 * std::size_t(x); x < b.Width(); ++x, p += 3) {
            if (p[0] == r && p[1] == g && p[2] == bl) a[x] = 0;
            else if (fresh) a[x] = 255;
        }
    }
}

void AddSoftShadow(Bitmap& b, double radius, int offsetX, int offsetY, Color color) {
    if (b.Empty()) return;
    // A radius that is no number counts as none; a huge one fails on the size check below.
    if (!std::isfinite(radius)) radius = 0;
    radius = std::clamp(radius, -1e7, 1e7);
    // 1. Grow, the content moving to (g div 2, g div 2); the new pixels are black and clear.
    const std::int64_t reach = std::max(std::abs(std::int64_t(offsetX)), std::abs(std::int64_t(offsetY)));
    const std::int64_t g = std::max<std::int64_t>(2 * reach + std::int64_t(std::trunc(5 * radius)), 1);
    const std::int64_t newW = b.Width() + g, newH = b.Height() + g;
    Bitmap::CheckSize(newW, newH);
    const int w = int(newW), h = int(newH), m = int(g / 2);
    const GrownRows grow{b, w, h, m};
    Bitmap grown = Bitmap::Uninitialized(w, h, true);

    // 2.–5. The alpha plane itself is A0. S(x, y) = shadow(x − ox, y − oy), 0 where that lies
    // outside; it shows only where A0 is 0, in the shadow colour. Each grown row is made just
    // before the shadow is laid into it, while it is in the cache. An offset of a whole side or
    // more (possible with a very negative radius) moves the shadow off the layer: nothing to blur.
    if (std::abs(std::int64_t(offsetX)) >= w || std::abs(std::int64_t(offsetY)) >= h) {
        for (int y = 0; y < h; ++y) {
            grow.Colours(y, grown.Row(y));
            grow.Alpha(y, grown.AlphaRow(y));
        }
        b = std::move(grown);
        return;
    }
    ShadowRows shadow(grow, radius);
    const std::uint8_t cr = RedOf(color), cg = GreenOf(color), cb = BlueOf(color);
    const int x0 = std::max(0, offsetX), x1 = std::min(w, w + offsetX);  // x − ox inside 0..w−1
#if defined(__x86_64__)
    const WideShadow* wide = WideShadowKernels();
    alignas(64) std::uint8_t wideColour[kWideShadowColourBytes];
    if (wide) wide->makeShadowColour(RedOf(color), GreenOf(color), BlueOf(color), wideColour);
#endif
    // Row y: alpha `a` and colours `p` take the shadow row `srow` (unshifted) where A0 is 0.
    const auto layRow = [&](const std::uint8_t* srow, std::uint8_t* a, std::uint8_t* p) {
        int from = x0;
#if defined(__x86_64__)
        if (wide) from = wide->layShadow(a, srow + (x0 - offsetX), p, x0, x1, wideColour);
#endif
        for (int c0 = from; c0 < x1; c0 += kBlock) {
            const int c1 = std::min(x1, c0 + kBlock);
            const std::uint8_t* s = srow + (c0 - offsetX);
            // Nothing to do where no shadow falls or where the layer itself covers every pixel.
            if (AllEqual(s, std::size_t(c1 - c0), 0) || std::find(a + c0, a + c1, 0) == a + c1) continue;
            int x = c0;
#if defined(__SSE2__)
            // Sixteen pixels at a time: alpha takes S where it is 0; the colour follows per set bit.
            const __m128i zero = _mm_setzero_si128();
            for (; x + 16 <= c1; x += 16, s += 16) {
                const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
                const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const __m128i take = _mm_andnot_si128(_mm_cmpeq_epi8(sv, zero), _mm_cmpeq_epi8(av, zero));
                unsigned bits = unsigned(_mm_movemask_epi8(take));
                if (!bits) continue;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm_or_si128(av, _mm_and_si128(take, sv)));
                for (; bits; bits &= bits - 1) {
                    std::uint8_t* q = p + 3 * std::size_t(x + std::countr_zero(bits));
                    q[0] = cr, q[1] = cg, q[2] = cb;
                }
            }
#endif
            for (; x < c1; ++x, ++s) {
                if (a[x] != 0 || *s == 0) continue;
                a[x] = *s;
                p[3 * x] = cr, p[3 * x + 1] = cg, p[3 * x + 2] = cb;
            }
        }
    };
    const int y0 = std::max(0, offsetY), y1 = std::min(h, h + offsetY);
#if defined(__x86_64__)
    // The wide path builds each row in a buffer that stays in the cache and streams it out, so
    // the fresh rows are written once and never read in first.
    std::vector<std::uint8_t> rowBuffer(wide ? 4 * std::size_t(w) : 0);
#endif
    for (int y = 0; y < h; ++y) {
        std::uint8_t* a = grown.AlphaRow(y);
        std::uint8_t* p = grown.Row(y);
#if defined(__x86_64__)
        if (wide) {
            p = rowBuffer.data();
            a = p + 3 * std::size_t(w);
        }
#endif
        grow.Colours(y, p);
        grow.Alpha(y, a);
        if (y >= y0 && y < y1) layRow(shadow.Row(y - offsetY), a, p);
#if defined(__x86_64__)
        if (wide) {
            wide->stream(grown.Row(y), p, 3 * std::size_t(w));
            wide->stream(grown.AlphaRow(y), a, std::size_t(w));
        }
#endif
    }
#if defined(__x86_64__)
    if (wide) _mm_sfence();  // the streamed rows are in memory before the bitmap is handed on
#endif
    b = std::move(grown);
}

namespace {

// The offsets of the primitives an outline or a volume is made of, in order; `visit` returns
// false to stop. Counted in 64 bits, so no size overflows.
template <typename Visit>
void ForOutlineSteps(int size, Visit visit) {
    const std::int64_t s = size;
    for (std::int64_t i = -s; i <= s; ++i)
        for (std::int64_t j = -s; j <= s; ++j)
            if (i != 0 && j != 0 && !visit(int(j), int(i))) return;
}

template <typename Visit>
void ForVolumeSteps(int size, int angleDegrees, Visit visit) {
    const double a = angleDegrees * std::numbers::pi / 180.0;
    for (std::int64_t k = 2; k <= std::int64_t(size) + 1; ++k)
        if (!visit(int(std::trunc(std::cos(a) * double(k))), int(std::trunc(std::sin(a) * double(k)))))
            return;
}

template <typename Steps>
EffectCost StepsCost(std::int64_t width, std::int64_t height, std::int64_t pixelLimit, Steps steps) {
    EffectCost total{width, height, 0, false};
    steps([&](int ox, int oy) {
        const EffectCost step = SoftShadowCost(total.width, total.height, 0, ox, oy, pixelLimit);
        total.width = step.width;
        total.height = step.height;
        total.work += step.work;
        total.tooLarge = step.tooLarge;
        return !total.tooLarge;
    });
    return total;
}

}  // namespace

EffectCost SoftShadowCost(std::int64_t width, std::int64_t height, double radius, int offsetX, int offsetY,
                          std::int64_t pixelLimit) {
    if (width <= 0 || height <= 0) return {width, height, 0, false};
    if (!std::isfinite(radius)) radius = 0;
    radius = std::clamp(radius, -1e7, 1e7);
    const std::int64_t reach = std::max(std::abs(std::int64_t(offsetX)), std::abs(std::int64_t(offsetY)));
    const std::int64_t g = std::max<std::int64_t>(2 * reach + std::int64_t(std::trunc(5 * radius)), 1);
    EffectCost cost{width + g, height + g, 0, false};
    const double pixels = double(cost.width) * double(cost.height);
    if (pixels > double(pixelLimit)) {
        cost.tooLarge = true;
        return cost;
    }
    // Grow, then lay the shadow row by row.
    cost.work = 3 * pixels;
    if (radius > 0) {
        // Only the old content's rows and columns can be non-zero: each row-pass output reads at
        // most min(taps, width) of them, each column-pass output min(taps, height).
        const double taps = 2 * std::max(1.0, std::ceil(3 * radius)) + 1;
        const double rowMacs = double(height) * double(cost.width) * std::min(taps, double(width));
        const double columnMacs = pixels * std::min(taps, double(height));
        cost.work += (rowMacs + columnMacs) / 24 + double(cost.height) * std::min(taps, double(height));
    }
    return cost;
}

EffectCost OutlineCost(std::int64_t width, std::int64_t height, int size, std::int64_t pixelLimit) {
    return StepsCost(width, height, pixelLimit, [&](auto visit) { ForOutlineSteps(size, visit); });
}

EffectCost VolumeCost(std::int64_t width, std::int64_t height, int size, int angleDegrees,
                      std::int64_t pixelLimit) {
    return StepsCost(width, height, pixelLimit,
                     [&](auto visit) { ForVolumeSteps(size, angleDegrees, visit); });
}

void DrawOutline(Bitmap& b, int size, Color color) {
    ForOutlineSteps(size, [&](int ox, int oy) {
        AddSoftShadow(b, 0, ox, oy, color);
        return true;
    });
}

void DrawVolume(Bitmap& b, int size, Color color, int angleDegrees) {
    ForVolumeSteps(size, angleDegrees, [&](int ox, int oy) {
        AddSoftShadow(b, 0, ox, oy, color);
        return true;
    });
}

}  // namespace velmora
