#include "imaging/Effects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// The blur in fixed point: 14-bit weights summing to exactly one (so flat areas stay exactly
// flat), rows kept with 7 fractional bits so every product fits the 16-bit multiply-add of SSE2.
// The kernel spans −R..R with R = ceil(3σ): beyond that the weights are below 1/90 of the centre
// and together below 0.3 %, invisible after rounding to 8 bits.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr int kRowBits = 7;
constexpr int kRowShift = kWeightBits - kRowBits;
constexpr int kColumnShift = kWeightBits + kRowBits;
// Rows are cut into blocks; a block whose whole input window is one value gets that value
// without arithmetic. Watermark layers are mostly clear or solid, so most blocks are.
constexpr int kBlock = 64;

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

bool AllEqual(const std::uint8_t* p, std::size_t n, std::uint8_t v) {
    const std::uint64_t pattern = 0x0101010101010101ull * v;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != pattern) return false;
    }
    for (; i < n; ++i)
        if (p[i] != v) return false;
    return true;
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
void Convolve(int x0, int x1, const std::vector<std::int16_t>& kernel, const std::vector<std::int32_t>& pairs,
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

// The shadow before its shift: the alpha plane blurred (or, for r <= 0, as it is), produced row
// by row in order. Rows of the plane are read into a ring before the caller overwrites them, so
// the shadow can be laid into the very plane it is computed from, with no full-size buffers.
class ShadowRows {
public:
    ShadowRows(const Bitmap& b, double sigma, int readAhead)
        : alpha_(b.AlphaData()), w_(b.Width()), h_(b.Height()), blur_(sigma > 0),
          kernel_(blur_ ? GaussianKernel(sigma) : std::vector<std::int16_t>{std::int16_t(kOne)}),
          pairs_(WeightPairs(kernel_)), radius_(int(kernel_.size() / 2)), blocks_((w_ + kBlock - 1) / kBlock),
          ring_(int(kernel_.size()) + std::max(0, readAhead)),
          rows_(std::size_t(w_) * std::size_t(ring_)), copies_(blur_ ? 0 : std::size_t(w_) * std::size_t(ring_)),
          flags_(std::size_t(blocks_) * std::size_t(ring_)), padded_(std::size_t(w_) + 2 * std::size_t(radius_) + 16),
          out_(std::size_t(w_)), window_(kernel_.size()), flagRows_(kernel_.size()) {}

    // Makes sure every plane row up to `row` has been read.
    void ReadUpTo(int row) {
        for (row = std::min(row, h_ - 1); read_ < row;) ReadRow(++read_);
    }

    // The unshifted shadow of row y; rows must be asked for in increasing order.
    const std::uint8_t* Row(int y) {
        ReadUpTo(y + radius_);
        if (!blur_) return copies_.data() + Slot(y) * std::size_t(w_);
        for (int k = 0; k < int(kernel_.size()); ++k) {
            const std::size_t slot = Slot(std::clamp(y + k - radius_, 0, h_ - 1));
            window_[std::size_t(k)] = rows_.data() + slot * std::size_t(w_);
            flagRows_[std::size_t(k)] = flags_.data() + slot * std::size_t(blocks_);
        }
        std::uint8_t* o = out_.data();
        for (int b = 0; b < blocks_; ++b) {
            const int x0 = b * kBlock, x1 = std::min(w_, x0 + kBlock);
            const std::int16_t first = flagRows_[0][b];
            bool flat = first >= 0;
            for (int k = 1; flat && k < int(kernel_.size()); ++k) flat = flagRows_[std::size_t(k)][b] == first;
            if (flat) {
                std::memset(o + x0, first, std::size_t(x1 - x0));
                continue;
            }
            Convolve(
                x0, x1, kernel_, pairs_,
#if defined(__SSE2__)
                [&](int x, int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(window_[std::size_t(k)] + x)); },
#else
                [](int, int) { return 0; },
#endif
                [&](int x, int k) { return window_[std::size_t(k)][x]; },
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
    std::size_t Slot(int row) const { return std::size_t(row % ring_); }
    std::int16_t& Flag(int row, int block) { return flags_[Slot(row) * std::size_t(blocks_) + std::size_t(block)]; }

    // Row pass of one plane row into the ring (or a plain copy without blur); −1 flags a block
    // whose window is not one value.
    void ReadRow(int y) {
        const std::uint8_t* a = alpha_ + std::size_t(w_) * std::size_t(y);
        if (!blur_) {
            std::memcpy(copies_.data() + Slot(y) * std::size_t(w_), a, std::size_t(w_));
            return;
        }
        std::fill_n(padded_.begin(), radius_, a[0]);
        std::copy(a, a + w_, padded_.begin() + radius_);
        std::fill_n(padded_.begin() + radius_ + w_, radius_, a[w_ - 1]);
        const std::uint8_t* p = padded_.data();
        std::int16_t* r = rows_.data() + Slot(y) * std::size_t(w_);
        for (int b = 0; b < blocks_; ++b) {
            const int x0 = b * kBlock, x1 = std::min(w_, x0 + kBlock);
            std::int16_t& flag = Flag(y, b);
            if (AllEqual(p + x0, std::size_t(x1 - x0 + 2 * radius_), p[x0])) {
                flag = std::int16_t(p[x0]);
                std::fill(r + x0, r + x1, std::int16_t(p[x0] << kRowBits));
                continue;
            }
            flag = -1;
            Convolve(
                x0, x1, kernel_, pairs_,
#if defined(__SSE2__)
                [&](int x, int k) {
                    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x + k)), _mm_setzero_si128());
                },
#else
                [](int, int) { return 0; },
#endif
                [&](int x, int k) { return p[x + k]; },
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

    const std::uint8_t* alpha_;
    int w_, h_;
    bool blur_;
    std::vector<std::int16_t> kernel_;
    std::vector<std::int32_t> pairs_;
    int radius_, blocks_, ring_;
    std::vector<std::int16_t> rows_;
    std::vector<std::uint8_t> copies_;
    std::vector<std::int16_t> flags_;
    std::vector<std::uint8_t> padded_, out_;
    std::vector<const std::int16_t*> window_;
    std::vector<const std::int16_t*> flagRows_;
    int read_ = -1;
};

// The bitmap grown to w × h with the old content at (m, m); new pixels black with alpha 0, old
// ones keep their alpha (255 without a plane). Only the margins are filled.
Bitmap Grow(const Bitmap& b, int w, int h, int m) {
    Bitmap out = Bitmap::Uninitialized(w, h, true);
    const std::size_t right = std::size_t(w - m - b.Width());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out.Row(y);
        std::uint8_t* a = out.AlphaRow(y);
        const int sy = y - m;
        if (sy < 0 || sy >= b.Height()) {
            std::memset(row, 0, out.Stride());
            std::memset(a, 0, std::size_t(w));
            continue;
        }
        std::memset(row, 0, 3 * std::size_t(m));
        std::memcpy(row + 3 * std::size_t(m), b.Row(sy), b.Stride());
        std::memset(row + 3 * std::size_t(m) + b.Stride(), 0, 3 * right);
        std::memset(a, 0, std::size_t(m));
        if (b.HasAlpha())
            std::memcpy(a + m, b.AlphaRow(sy), std::size_t(b.Width()));
        else
            std::memset(a + m, 255, std::size_t(b.Width()));
        std::memset(a + m + b.Width(), 0, right);
    }
    return out;
}

}  // namespace

void KeyColor(Bitmap& b, Color key) {
    if (b.Empty()) return;
    b.EnsureAlpha();
    const std::uint8_t r = RedOf(key), g = GreenOf(key), bl = BlueOf(key);
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* p = b.Row(y);
        std::uint8_t* a = b.AlphaRow(y);
        for (int x = 0; x < b.Width(); ++x, p += 3)
            if (p[0] == r && p[1] == g && p[2] == bl) a[x] = 0;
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
    Bitmap grown = Grow(b, w, h, m);

    // 2.–5. The alpha plane itself is A0. S(x, y) = shadow(x − ox, y − oy), 0 where that lies
    // outside; it shows only where A0 is 0, in the shadow colour. Row y of the plane changes only
    // after the shadow source has read it. An offset of a whole side or more (possible with a
    // very negative radius) moves the shadow off the layer: nothing to blur.
    if (std::abs(std::int64_t(offsetX)) >= w || std::abs(std::int64_t(offsetY)) >= h) {
        b = std::move(grown);
        return;
    }
    ShadowRows shadow(grown, radius, offsetY);
    const std::uint8_t cr = RedOf(color), cg = GreenOf(color), cb = BlueOf(color);
    const int x0 = std::max(0, offsetX), x1 = std::min(w, w + offsetX);  // x − ox inside 0..w−1
    for (int y = std::max(0, offsetY); y < std::min(h, h + offsetY); ++y) {
        shadow.ReadUpTo(y);
        const std::uint8_t* srow = shadow.Row(y - offsetY);
        std::uint8_t* a = grown.AlphaRow(y);
        std::uint8_t* p = grown.Row(y);
        for (int c0 = x0; c0 < x1; c0 += kBlock) {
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
    }
    b = std::move(grown);
}

void DrawOutline(Bitmap& b, int size, Color color) {
    for (int i = -size; i <= size; ++i)
        for (int j = -size; j <= size; ++j)
            if (i != 0 && j != 0) AddSoftShadow(b, 0, j, i, color);
}

void DrawVolume(Bitmap& b, int size, Color color, int angleDegrees) {
    const double a = angleDegrees * std::numbers::pi / 180.0;
    for (int k = 2; k <= size + 1; ++k)
        AddSoftShadow(b, 0, int(std::trunc(std::cos(a) * k)), int(std::trunc(std::sin(a) * k)), color);
}

}  // namespace velmora
