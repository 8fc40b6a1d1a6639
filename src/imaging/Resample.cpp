#include "imaging/Resample.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace velmora {

namespace {

// Weights are fixed point with 14 fractional bits and sum to exactly kOne for every target
// pixel. The row pass keeps 8 fractional bits in 16-bit intermediates, so the column pass sees
// the rows' exact averages (an exact halving is then a true 2 × 2 box average).
constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr int kRowShift = kWeightBits - 8;
constexpr int kColumnShift = kWeightBits + 8;

struct Taps {
    int maxTaps = 0;
    std::vector<int> start, count;
    std::vector<std::int32_t> weights;  // maxTaps per target pixel
    const std::int32_t* Weights(int i) const { return weights.data() + std::size_t(i) * std::size_t(maxTaps); }
};

Taps MakeTaps(int src, int dst) {
    Taps t;
    t.start.resize(std::size_t(dst));
    t.count.resize(std::size_t(dst));
    if (dst > src) {
        // Linear interpolation between the two nearest source pixels, centres aligned:
        // position (2i + 1) src / (2 dst) − 1/2, held at the ends.
        t.maxTaps = 2;
        t.weights.assign(std::size_t(dst) * 2, 0);
        const std::int64_t den = 2 * std::int64_t(dst);
        for (int i = 0; i < dst; ++i) {
            const std::int64_t num = (2 * std::int64_t(i) + 1) * src - dst;
            std::int32_t* w = t.weights.data() + 2 * std::size_t(i);
            if (num <= 0) {
                t.start[std::size_t(i)] = 0, t.count[std::size_t(i)] = 1, w[0] = kOne;
                continue;
            }
            const std::int64_t i0 = num / den, frac = num % den;
            if (i0 >= src - 1) {
                t.start[std::size_t(i)] = src - 1, t.count[std::size_t(i)] = 1, w[0] = kOne;
                continue;
            }
            const auto w1 = std::int32_t((frac * kOne + den / 2) / den);
            t.start[std::size_t(i)] = int(i0), t.count[std::size_t(i)] = 2;
            w[0] = kOne - w1, w[1] = w1;
        }
        return t;
    }
    // Area average: target pixel i covers [i·src, (i+1)·src) in units of 1/dst of a source
    // pixel; each source pixel weighs by the part of it that falls inside.
    t.maxTaps = int((src + dst - 1) / dst) + 1;
    t.weights.assign(std::size_t(dst) * std::size_t(t.maxTaps), 0);
    for (int i = 0; i < dst; ++i) {
        const std::int64_t lo = std::int64_t(i) * src, hi = lo + src;
        const int k0 = int(lo / dst), k1 = int((hi - 1) / dst);
        std::int32_t* w = t.weights.data() + std::size_t(i) * std::size_t(t.maxTaps);
        std::int32_t sum = 0;
        int largest = 0;
        for (int k = k0; k <= k1; ++k) {
            const std::int64_t overlap = std::min(hi, std::int64_t(k + 1) * dst) - std::max(lo, std::int64_t(k) * dst);
            w[k - k0] = std::int32_t((overlap * kOne + src / 2) / src);
            sum += w[k - k0];
            if (w[k - k0] > w[largest]) largest = k - k0;
        }
        w[largest] += kOne - sum;  // exact unit sum, so flat areas stay flat
        t.start[std::size_t(i)] = k0;
        t.count[std::size_t(i)] = k1 - k0 + 1;
    }
    return t;
}

template <int C>
void RowPass(const std::uint8_t* src, std::uint16_t* out, const Taps& taps, int dstW) {
    for (int i = 0; i < dstW; ++i) {
        const std::uint8_t* p = src + std::size_t(taps.start[std::size_t(i)]) * C;
        const std::int32_t* w = taps.Weights(i);
        std::int32_t acc[C] = {};
        for (int k = 0, n = taps.count[std::size_t(i)]; k < n; ++k, p += C)
            for (int c = 0; c < C; ++c) acc[c] += w[k] * p[c];
        for (int c = 0; c < C; ++c) out[std::size_t(i) * C + c] = std::uint16_t((acc[c] + (1 << (kRowShift - 1))) >> kRowShift);
    }
}

// One plane (RGB: C = 3, alpha: C = 1). Rows are resampled lazily into a ring of as many rows as
// a column tap can span, so memory stays a few rows whatever the image size.
template <int C>
void ResamplePlane(const std::uint8_t* src, int srcW, int srcH, std::uint8_t* dst, int dstW, int dstH) {
    const Taps tx = MakeTaps(srcW, dstW), ty = MakeTaps(srcH, dstH);
    const std::size_t rowLen = std::size_t(dstW) * C;
    const int ring = ty.maxTaps;
    std::vector<std::uint16_t> rows(rowLen * std::size_t(ring));
    std::vector<std::uint32_t> acc(rowLen);
    int done = -1;  // last source row resampled into the ring
    for (int j = 0; j < dstH; ++j) {
        const int s = ty.start[std::size_t(j)], n = ty.count[std::size_t(j)];
        for (int r = std::max(done + 1, s); r < s + n; ++r)
            RowPass<C>(src + std::size_t(r) * std::size_t(srcW) * C, rows.data() + rowLen * std::size_t(r % ring), tx, dstW);
        done = std::max(done, s + n - 1);
        const std::int32_t* w = ty.Weights(j);
        const std::uint16_t* r0 = rows.data() + rowLen * std::size_t(s % ring);
        const auto w0 = std::uint32_t(w[0]);
        for (std::size_t x = 0; x < rowLen; ++x) acc[x] = w0 * r0[x];
        for (int k = 1; k < n; ++k) {
            const std::uint16_t* rk = rows.data() + rowLen * std::size_t((s + k) % ring);
            const auto wk = std::uint32_t(w[k]);
            for (std::size_t x = 0; x < rowLen; ++x) acc[x] += wk * rk[x];
        }
        std::uint8_t* d = dst + rowLen * std::size_t(j);
        for (std::size_t x = 0; x < rowLen; ++x) d[x] = std::uint8_t((acc[x] + (1u << (kColumnShift - 1))) >> kColumnShift);
    }
}

// Exact halving on both axes: the same result as the general path (a rounded 2 × 2 average),
// in one pass over the source.
void HalvePlane(const std::uint8_t* src, std::size_t srcLen, int c, std::uint8_t* dst, int dstW, int dstH) {
    const std::size_t outLen = std::size_t(dstW) * std::size_t(c);
    for (int y = 0; y < dstH; ++y) {
        const std::uint8_t* a = src + srcLen * std::size_t(2 * y);
        const std::uint8_t* b = a + srcLen;
        std::uint8_t* d = dst + outLen * std::size_t(y);
        if (c == 3) {
            for (int x = 0; x < dstW; ++x, a += 6, b += 6, d += 3)
                for (int k = 0; k < 3; ++k) d[k] = std::uint8_t((a[k] + a[k + 3] + b[k] + b[k + 3] + 2) >> 2);
        } else {
            for (int x = 0; x < dstW; ++x, a += 2, b += 2) d[x] = std::uint8_t((a[0] + a[1] + b[0] + b[1] + 2) >> 2);
        }
    }
}

int ClampLength(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, 1, std::numeric_limits<int>::max()));
}

}  // namespace

std::pair<int, int> ResampleSize(int width, int height, int requestWidth, int requestHeight) {
    if (width <= 0 || height <= 0) return {width, height};
    const auto side = [](int request, int current) -> std::int64_t {
        return request == 0 ? current : std::abs(std::int64_t(request));
    };
    std::int64_t w, h;
    if (requestWidth == -1 && requestHeight == -1) {
        w = width, h = height;
    } else if (requestWidth == -1) {
        h = side(requestHeight, height);
        w = h * width / height;
    } else if (requestHeight == -1) {
        w = side(requestWidth, width);
        h = w * height / width;
    } else {
        w = side(requestWidth, width);
        h = side(requestHeight, height);
    }
    return {ClampLength(w), ClampLength(h)};
}

Bitmap Resampled(const Bitmap& source, int width, int height) {
    if (width == source.Width() && height == source.Height()) return source;
    Bitmap out = Bitmap::Uninitialized(width, height, source.HasAlpha());
    const int sw = source.Width(), sh = source.Height();
    if (sw == 2 * width && sh == 2 * height) {
        HalvePlane(source.Data(), source.Stride(), 3, out.Data(), width, height);
        if (source.HasAlpha()) HalvePlane(source.AlphaData(), std::size_t(sw), 1, out.AlphaData(), width, height);
        return out;
    }
    ResamplePlane<3>(source.Data(), sw, sh, out.Data(), width, height);
    if (source.HasAlpha()) ResamplePlane<1>(source.AlphaData(), sw, sh, out.AlphaData(), width, height);
    return out;
}

void Resample(Bitmap& bitmap, int requestWidth, int requestHeight) {
    if (bitmap.Empty()) return;
    const auto [w, h] = ResampleSize(bitmap.Width(), bitmap.Height(), requestWidth, requestHeight);
    if (w == bitmap.Width() && h == bitmap.Height()) return;
    bitmap = Resampled(bitmap, w, h);
}

}  // namespace velmora
