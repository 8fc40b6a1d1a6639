#include "imaging/Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace velmora {

namespace {

// Gaussian weights with 14 fractional bits over −R..R, R = ceil(3σ): beyond 3σ the weights are
// below 1/90 of the centre and their sum below 0.3 %, invisible after rounding to 8 bits.
// They are normalised to sum to exactly one so flat areas stay exactly flat.
constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr int kRowShift = kWeightBits - 8;  // row results keep 8 fractional bits
constexpr int kColumnShift = kWeightBits + 8;

std::vector<std::uint32_t> GaussianKernel(double sigma) {
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> g(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += g[std::size_t(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<std::uint32_t> w(g.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < g.size(); ++i) total += w[i] = std::uint32_t(std::lround(g[i] / sum * kOne));
    w[std::size_t(radius)] = std::uint32_t(std::int64_t(w[std::size_t(radius)]) + kOne - total);
    return w;
}

// Blurs the alpha plane (w × h) into `out`: rows first, then columns, the end pixels repeating.
void GaussianBlur(const std::uint8_t* alpha, int w, int h, double sigma, std::uint8_t* out) {
    const std::vector<std::uint32_t> kernel = GaussianKernel(sigma);
    const int radius = int(kernel.size() / 2), taps = int(kernel.size());
    const std::size_t W = std::size_t(w);
    std::vector<std::uint16_t> rows(W * std::size_t(h));
    std::vector<std::uint32_t> padded(W + 2 * std::size_t(radius)), acc(W);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = alpha + W * std::size_t(y);
        std::fill_n(padded.begin(), radius, a[0]);
        std::copy(a, a + W, padded.begin() + radius);
        std::fill_n(padded.begin() + radius + std::ptrdiff_t(W), radius, a[W - 1]);
        std::fill(acc.begin(), acc.end(), 0u);
        for (int k = 0; k < taps; ++k) {
            const std::uint32_t wk = kernel[std::size_t(k)];
            const std::uint32_t* p = padded.data() + k;
            for (std::size_t x = 0; x < W; ++x) acc[x] += wk * p[x];
        }
        std::uint16_t* r = rows.data() + W * std::size_t(y);
        for (std::size_t x = 0; x < W; ++x) r[x] = std::uint16_t((acc[x] + (1u << (kRowShift - 1))) >> kRowShift);
    }
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        for (int k = 0; k < taps; ++k) {
            const int sy = std::clamp(y + k - radius, 0, h - 1);
            const std::uint32_t wk = kernel[std::size_t(k)];
            const std::uint16_t* p = rows.data() + W * std::size_t(sy);
            for (std::size_t x = 0; x < W; ++x) acc[x] += wk * p[x];
        }
        std::uint8_t* o = out + W * std::size_t(y);
        for (std::size_t x = 0; x < W; ++x) o[x] = std::uint8_t((acc[x] + (1u << (kColumnShift - 1))) >> kColumnShift);
    }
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
    // 1. Grow, the content moving to (g div 2, g div 2); the new pixels are black and clear.
    const std::int64_t reach = std::max(std::abs(std::int64_t(offsetX)), std::abs(std::int64_t(offsetY)));
    const std::int64_t g = std::max<std::int64_t>(2 * reach + std::int64_t(std::trunc(5 * radius)), 1);
    const std::int64_t newW = b.Width() + g, newH = b.Height() + g;
    Bitmap::CheckSize(newW, newH);
    const int w = int(newW), h = int(newH), m = int(g / 2);
    Bitmap grown(w, h, kBlack);
    grown.SetAlpha(0);
    for (int y = 0; y < b.Height(); ++y) {
        std::memcpy(grown.Row(y + m) + 3 * std::size_t(m), b.Row(y), b.Stride());
        if (b.HasAlpha())
            std::memcpy(grown.AlphaRow(y + m) + m, b.AlphaRow(y), std::size_t(b.Width()));
        else
            std::memset(grown.AlphaRow(y + m) + m, 255, std::size_t(b.Width()));
    }

    // 2., 3. The alpha plane stays A0; the (blurred) copy is the shadow before its shift.
    const std::size_t n = grown.PixelCount();
    std::vector<std::uint8_t> shadow(n);
    if (radius > 0)
        GaussianBlur(grown.AlphaData(), w, h, radius, shadow.data());
    else
        std::memcpy(shadow.data(), grown.AlphaData(), n);

    // 4., 5. S(x, y) = shadow(x − ox, y − oy), 0 where that lies outside; it shows only where
    // A0 is 0, in the shadow colour.
    const std::uint8_t cr = RedOf(color), cg = GreenOf(color), cb = BlueOf(color);
    const int x0 = std::max(0, offsetX), x1 = std::min(w, w + offsetX);  // x − ox inside 0..w−1
    for (int y = std::max(0, offsetY); y < std::min(h, h + offsetY); ++y) {
        const std::uint8_t* s = shadow.data() + std::size_t(w) * std::size_t(y - offsetY) + (x0 - offsetX);
        std::uint8_t* a = grown.AlphaRow(y);
        std::uint8_t* p = grown.Row(y);
        for (int x = x0; x < x1; ++x, ++s) {
            if (a[x] != 0 || *s == 0) continue;
            a[x] = *s;
            p[3 * x] = cr, p[3 * x + 1] = cg, p[3 * x + 2] = cb;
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
