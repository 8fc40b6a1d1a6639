#include "imaging/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmora {

namespace {

// dst(X, Y) = src[base + X·ax + Y·ay] in pixel units: one routine serves every exact turn and
// the transposition. Tiles keep both the reads and the writes within the cache.
template <int Bytes>
void Remap(const std::uint8_t* src, std::uint8_t* dst, int dstW, int dstH, std::ptrdiff_t base,
           std::ptrdiff_t ax, std::ptrdiff_t ay) {
    constexpr int kTile = 64;
    for (int ty = 0; ty < dstH; ty += kTile) {
        const int yEnd = std::min(ty + kTile, dstH);
        for (int tx = 0; tx < dstW; tx += kTile) {
            const int xEnd = std::min(tx + kTile, dstW);
            for (int y = ty; y < yEnd; ++y) {
                std::uint8_t* d = dst + (std::ptrdiff_t(y) * dstW + tx) * Bytes;
                std::ptrdiff_t s = base + std::ptrdiff_t(tx) * ax + std::ptrdiff_t(y) * ay;
                for (int x = tx; x < xEnd; ++x, s += ax, d += Bytes) {
                    const std::uint8_t* p = src + s * Bytes;
                    for (int c = 0; c < Bytes; ++c) d[c] = p[c];
                }
            }
        }
    }
}

Bitmap RemapBitmap(const Bitmap& b, bool swapSides, std::ptrdiff_t base, std::ptrdiff_t ax, std::ptrdiff_t ay) {
    const int w = swapSides ? b.Height() : b.Width();
    const int h = swapSides ? b.Width() : b.Height();
    Bitmap out = Bitmap::Uninitialized(w, h, b.HasAlpha());
    if (out.Empty()) return out;
    Remap<3>(b.Data(), out.Data(), w, h, base, ax, ay);
    if (b.HasAlpha()) Remap<1>(b.AlphaData(), out.AlphaData(), w, h, base, ax, ay);
    return out;
}

}  // namespace

Rect ClipRect(const Rect& r, int width, int height) {
    const long long x0 = std::max<long long>(r.x, 0), y0 = std::max<long long>(r.y, 0);
    const long long x1 = std::min<long long>((long long)r.x + r.width, width);
    const long long y1 = std::min<long long>((long long)r.y + r.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void FlipHorizontal(Bitmap& b) {
    const int w = b.Width();
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* row = b.Row(y);
        for (int l = 0, r = w - 1; l < r; ++l, --r)
            for (int c = 0; c < 3; ++c) std::swap(row[3 * l + c], row[3 * r + c]);
        if (b.HasAlpha()) std::reverse(b.AlphaRow(y), b.AlphaRow(y) + w);
    }
}

void FlipVertical(Bitmap& b) {
    for (int t = 0, u = b.Height() - 1; t < u; ++t, --u) {
        std::swap_ranges(b.Row(t), b.Row(t) + b.Stride(), b.Row(u));
        if (b.HasAlpha()) std::swap_ranges(b.AlphaRow(t), b.AlphaRow(t) + b.Width(), b.AlphaRow(u));
    }
}

Bitmap RotateQuarterTurns(const Bitmap& b, int quarterTurnsClockwise) {
    const std::ptrdiff_t w = b.Width(), h = b.Height();
    switch (((quarterTurnsClockwise % 4) + 4) % 4) {
        case 1: return RemapBitmap(b, true, (h - 1) * w, -w, 1);
        case 2: return RemapBitmap(b, false, h * w - 1, -1, -w);
        case 3: return RemapBitmap(b, true, w - 1, w, -1);
        default: return b;
    }
}

Bitmap Transpose(const Bitmap& b) { return RemapBitmap(b, true, 0, b.Width(), 1); }

Bitmap Crop(const Bitmap& b, int x, int y, int w, int h) {
    const Rect r = ClipRect({x, y, w, h}, b.Width(), b.Height());
    Bitmap out = Bitmap::Uninitialized(r.width, r.height, b.HasAlpha());
    for (int row = 0; row < r.height; ++row) {
        std::memcpy(out.Row(row), b.Row(r.y + row) + 3 * std::size_t(r.x), std::size_t(r.width) * 3);
        if (b.HasAlpha()) std::memcpy(out.AlphaRow(row), b.AlphaRow(r.y + row) + r.x, std::size_t(r.width));
    }
    return out;
}

void FillRect(Bitmap& b, int x, int y, int w, int h, Color color, std::uint8_t alpha) {
    const Rect r = ClipRect({x, y, w, h}, b.Width(), b.Height());
    const std::uint8_t rgb[3] = {RedOf(color), GreenOf(color), BlueOf(color)};
    for (int row = r.y; row < r.y + r.height; ++row) {
        std::uint8_t* p = b.Row(row) + 3 * std::size_t(r.x);
        for (int i = 0; i < r.width; ++i, p += 3) std::memcpy(p, rgb, 3);
        if (b.HasAlpha()) std::memset(b.AlphaRow(row) + r.x, alpha, std::size_t(r.width));
    }
}

Bitmap Rotate(const Bitmap& b, int angleDegrees, Color border) {
    if (angleDegrees % 90 == 0) return RotateQuarterTurns(b, angleDegrees / 90);
    if (b.Empty()) return b;

    // The source padded by 3 px of border (alpha 0) on every side, plus one more column and row
    // on the far sides so the bilinear neighbour of the last valid position can be read blindly.
    const int w = b.Width(), h = b.Height();
    const int pw = w + 6, ph = h + 6;
    const bool alpha = b.HasAlpha();
    Bitmap src(pw + 1, ph + 1, border);
    if (alpha) src.SetAlpha(0);
    for (int y = 0; y < h; ++y) {
        std::memcpy(src.Row(y + 3) + 9, b.Row(y), b.Stride());
        if (alpha) std::memcpy(src.AlphaRow(y + 3) + 3, b.AlphaRow(y), std::size_t(w));
    }

    const double t = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const int fullW = int(std::lround(std::abs(c) * (w + 5) + std::abs(s) * (h + 5)));
    const int fullH = int(std::lround(std::abs(s) * (w + 5) + std::abs(c) * (h + 5)));
    const int outW = std::max(fullW - 6, 0), outH = std::max(fullH - 6, 0);
    Bitmap out = Bitmap::Uninitialized(outW, outH, alpha);
    if (out.Empty()) return out;

    const double cxIn = (pw - 1) / 2.0, cyIn = (ph - 1) / 2.0;
    const double cxOut = (fullW - 1) / 2.0, cyOut = (fullH - 1) / 2.0;
    // 16.16 fixed point along a row; each row starts from an exact position, so the stepping
    // error stays below 1/30 pixel even on the widest layers.
    constexpr double kOne = 65536.0;
    const std::int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    const std::int64_t maxX = std::int64_t(pw - 1) << 16, maxY = std::int64_t(ph - 1) << 16;
    const std::uint8_t br = RedOf(border), bg = GreenOf(border), bb = BlueOf(border);
    const std::size_t srcStride = src.Stride(), srcW = std::size_t(src.Width());
    const std::uint8_t* srgb = src.Data();
    const std::uint8_t* salpha = alpha ? src.AlphaData() : nullptr;

    for (int oy = 0; oy < outH; ++oy) {
        const double dy = (oy + 3) - cyOut, dx0 = 3 - cxOut;
        std::int64_t fx = std::llround((cxIn + dx0 * c + dy * s) * kOne);
        std::int64_t fy = std::llround((cyIn - dx0 * s + dy * c) * kOne);
        std::uint8_t* d = out.Row(oy);
        std::uint8_t* da = alpha ? out.AlphaRow(oy) : nullptr;
        for (int ox = 0; ox < outW; ++ox, fx += stepX, fy += stepY, d += 3) {
            if (fx < 0 || fy < 0 || fx > maxX || fy > maxY) {
                d[0] = br, d[1] = bg, d[2] = bb;
                if (da) da[ox] = 0;
                continue;
            }
            const std::size_t ix = std::size_t(fx >> 16), iy = std::size_t(fy >> 16);
            const unsigned wx = unsigned(fx >> 8) & 0xFF, wy = unsigned(fy >> 8) & 0xFF;
            const unsigned w00 = (256 - wx) * (256 - wy), w01 = wx * (256 - wy);
            const unsigned w10 = (256 - wx) * wy, w11 = wx * wy;
            const std::uint8_t* p = srgb + iy * srcStride + ix * 3;
            const std::uint8_t* q = p + srcStride;
            for (int k = 0; k < 3; ++k)
                d[k] = std::uint8_t((p[k] * w00 + p[k + 3] * w01 + q[k] * w10 + q[k + 3] * w11 + 32768) >> 16);
            if (da) {
                const std::uint8_t* a = salpha + iy * srcW + ix;
                da[ox] = std::uint8_t((a[0] * w00 + a[1] * w01 + a[srcW] * w10 + a[srcW + 1] * w11 + 32768) >> 16);
            }
        }
    }
    return out;
}

}  // namespace velmora
