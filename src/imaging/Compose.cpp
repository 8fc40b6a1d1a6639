#include "imaging/Compose.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/Geometry.h"
#include "imaging/Simd.h"

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora {

namespace {

std::uint8_t ClampOpacity(int opacity) { return std::uint8_t(std::clamp(opacity, 0, 255)); }

// round(x / 255) for 0 <= x <= 255 × 255, exactly, without a division; 16-bit lanes suffice,
// which lets the compiler vectorise the opaque-lower loop.
inline std::uint16_t Div255(std::uint16_t x) {
    const std::uint16_t t = std::uint16_t(x + 128);
    return std::uint16_t((t + (t >> 8)) >> 8);
}

// Upper over an opaque lower: a = aU, colour = round((CU aU + CL (255 − aU)) / 255). `a3` holds
// each pixel's effective upper alpha once per channel so the loop runs over bytes.
void BlendRowOverOpaque(std::uint8_t* dst, const std::uint8_t* up, const std::uint8_t* a3, std::size_t bytes) {
    for (std::size_t j = 0; j < bytes; ++j) {
        const std::uint16_t a = a3[j];
        dst[j] = std::uint8_t(Div255(std::uint16_t(up[j] * a + dst[j] * (255 - a))));
    }
}

// The general rule with the lower alpha: N = 255 aU + aL (255 − aU) is 255² × a, so the stored
// alpha is round(N / 255) and each colour round((255 CU aU + CL aL (255 − aU)) / N).
void BlendRowGeneral(std::uint8_t* dst, std::uint8_t* dstA, const std::uint8_t* up, const std::uint8_t* upA,
                     std::uint8_t opacity, int w) {
    for (int i = 0; i < w; ++i, dst += 3, up += 3) {
        const std::uint32_t aU = upA ? std::min(upA[i], opacity) : opacity;
        const std::uint32_t aL = dstA[i];
        if (aU == 255 || (aU == 0 && aL == 0)) {
            // Fully covering upper, or both clear (a = 0 takes the upper colour).
            std::memcpy(dst, up, 3);
            dstA[i] = std::uint8_t(aU);
            continue;
        }
        if (aU == 0) continue;  // the lower pixel stays exactly as it is
        const std::uint32_t wL = aL * (255 - aU);
        const std::uint32_t n = 255 * aU + wL;
        const std::uint32_t wU = 255 * aU;
        for (int c = 0; c < 3; ++c) dst[c] = std::uint8_t((2 * (up[c] * wU + dst[c] * wL) + n) / (2 * n));
        dstA[i] = std::uint8_t((n + 127) / 255);
    }
}

// Composites `up` (opacity `opacity`) over `dst` with its top-left at (ox, oy) of `dst`;
// the upper rectangle must lie inside `dst`.
void BlendInto(Bitmap& dst, int ox, int oy, const Bitmap& up, std::uint8_t opacity) {
    const int w = up.Width();
    if (!dst.HasAlpha()) {
        if (opacity == 0) return;
        // A watermark layer is mostly clear or mostly solid: runs of 64 pixels that are wholly
        // one or the other are skipped or copied, which leaves most of the layer untouched.
        constexpr int kRun = 64;
        std::uint8_t a3[3 * kRun + 1];  // one spare byte for the overlapping 4-byte stores
        if (!up.HasAlpha()) std::fill(std::begin(a3), std::end(a3), opacity);
#if defined(__x86_64__)
        const Simd level = SimdLevel();
#endif
        for (int y = 0; y < up.Height(); ++y) {
            std::uint8_t* d = dst.Row(oy + y) + 3 * std::size_t(ox);
            const std::uint8_t* u = up.Row(y);
            if (opacity == 255 && !up.HasAlpha()) {
                std::memcpy(d, u, up.Stride());
                continue;
            }
            const std::uint8_t* a = up.HasAlpha() ? up.AlphaRow(y) : nullptr;
            int from = 0;
#if defined(__x86_64__)
            if (level == Simd::Avx512) from = avx512::BlendRowOverOpaque(d, u, a, opacity, w);
            else if (level == Simd::Avx2) from = avx2::BlendRowOverOpaque(d, u, a, opacity, w);
#endif
            for (int x = from; x < w; x += kRun) {
                const int n = std::min(kRun, w - x);
                const std::size_t at = 3 * std::size_t(x);
                if (a) {
                    if (AllEqual(a + x, n, 0)) continue;
                    if (opacity == 255 && AllEqual(a + x, n, 255)) {
                        std::memcpy(d + at, u + at, 3 * std::size_t(n));
                        continue;
                    }
                    for (int i = 0; i < n; ++i) {
                        const std::uint32_t spread = 0x01010101u * std::min(a[x + i], opacity);
                        std::memcpy(a3 + 3 * i, &spread, 4);
                    }
                }
                BlendRowOverOpaque(d + at, u + at, a3, 3 * std::size_t(n));
            }
        }
        return;
    }
    for (int y = 0; y < up.Height(); ++y)
        BlendRowGeneral(dst.Row(oy + y) + 3 * std::size_t(ox), dst.AlphaRow(oy + y) + ox, up.Row(y),
                        up.HasAlpha() ? up.AlphaRow(y) : nullptr, opacity, w);
}

// Bakes the layer's opacity into its alpha, leaving opacity 255.
void BakeOpacity(Layer& layer) {
    const std::uint8_t op = ClampOpacity(layer.opacity);
    layer.opacity = 255;
    if (op == 255 || layer.bitmap.Empty()) return;
    if (!layer.bitmap.HasAlpha()) {
        layer.bitmap.SetAlpha(op);
        return;
    }
    std::uint8_t* a = layer.bitmap.AlphaData();
    for (std::size_t i = 0, n = layer.bitmap.PixelCount(); i < n; ++i) a[i] = std::min(a[i], op);
}

}  // namespace

void MergeInto(Layer& lower, const Layer& upper) {
    // An empty layer covers nothing and does not widen the union.
    if (upper.bitmap.Empty()) {
        BakeOpacity(lower);
        DropOpaqueAlpha(lower.bitmap);
        return;
    }
    if (lower.bitmap.Empty()) {
        lower = upper;
        BakeOpacity(lower);
        DropOpaqueAlpha(lower.bitmap);
        return;
    }
    const std::uint8_t upOpacity = ClampOpacity(upper.opacity);
    const std::int64_t x0 = std::min(lower.x, upper.x), y0 = std::min(lower.y, upper.y);
    const std::int64_t x1 = std::max<std::int64_t>(std::int64_t(lower.x) + lower.bitmap.Width(),
                                                   std::int64_t(upper.x) + upper.bitmap.Width());
    const std::int64_t y1 = std::max<std::int64_t>(std::int64_t(lower.y) + lower.bitmap.Height(),
                                                   std::int64_t(upper.y) + upper.bitmap.Height());
    const bool inside = x0 == lower.x && y0 == lower.y && x1 == lower.x + std::int64_t(lower.bitmap.Width()) &&
                        y1 == lower.y + std::int64_t(lower.bitmap.Height());

    if (inside) {
        // The hot path of a batch run: only the upper's rectangle of the lower bitmap is touched.
        const bool wasOpaque = !lower.bitmap.HasAlpha() && ClampOpacity(lower.opacity) == 255;
        BakeOpacity(lower);
        BlendInto(lower.bitmap, upper.x - lower.x, upper.y - lower.y, upper.bitmap, upOpacity);
        if (!wasOpaque) DropOpaqueAlpha(lower.bitmap);
        return;
    }

    Bitmap::CheckSize(x1 - x0, y1 - y0);
    Layer merged;
    merged.x = int(x0);
    merged.y = int(y0);
    merged.bitmap = Bitmap(int(x1 - x0), int(y1 - y0), kWhite);
    merged.bitmap.SetAlpha(0);
    const int lx = int(lower.x - x0), ly = int(lower.y - y0);
    const std::uint8_t lowOpacity = ClampOpacity(lower.opacity);
    for (int y = 0; y < lower.bitmap.Height(); ++y) {
        std::memcpy(merged.bitmap.Row(ly + y) + 3 * std::size_t(lx), lower.bitmap.Row(y), lower.bitmap.Stride());
        std::uint8_t* a = merged.bitmap.AlphaRow(ly + y) + lx;
        if (lower.bitmap.HasAlpha()) {
            const std::uint8_t* s = lower.bitmap.AlphaRow(y);
            for (int i = 0; i < lower.bitmap.Width(); ++i) a[i] = std::min(s[i], lowOpacity);
        } else {
            std::memset(a, lowOpacity, std::size_t(lower.bitmap.Width()));
        }
    }
    BlendInto(merged.bitmap, int(upper.x - x0), int(upper.y - y0), upper.bitmap, upOpacity);
    DropOpaqueAlpha(merged.bitmap);
    lower = std::move(merged);
}

Layer MergeLayers(const Layer& lower, const Layer& upper) {
    Layer result = lower;
    MergeInto(result, upper);
    return result;
}

namespace {

// Cuts the layer to [left, right) × [top, bottom) in layer-0 pixels.
void ClipToRect(Layer& layer, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    if (layer.bitmap.Empty()) return;
    const std::int64_t x0 = std::max<std::int64_t>(layer.x, left), y0 = std::max<std::int64_t>(layer.y, top);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(layer.x) + layer.bitmap.Width(), right);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(layer.y) + layer.bitmap.Height(), bottom);
    if (x1 <= x0 || y1 <= y0) {
        layer.bitmap = Bitmap();
        return;
    }
    if (x0 == layer.x && y0 == layer.y && x1 - x0 == layer.bitmap.Width() && y1 - y0 == layer.bitmap.Height())
        return;
    layer.bitmap = Crop(layer.bitmap, int(x0 - layer.x), int(y0 - layer.y), int(x1 - x0), int(y1 - y0));
    layer.x = int(x0);
    layer.y = int(y0);
}

}  // namespace

void ClipLayer(Layer& layer, int width, int height) { ClipToRect(layer, 0, 0, width, height); }

Layer MergeStack(LayerStack&& stack) {
    auto& layers = stack.Layers();
    // The image keeps its size: each watermark is cut to it before the merge (cutting first gives
    // the same pixels inside the image and keeps the merged layers from growing).
    // Without an image there is nothing to cut to, and the watermarks are merged as they lie.
    const Layer& base = layers.front();
    if (!base.bitmap.Empty())
        for (std::size_t k = 1; k < layers.size(); ++k)
            ClipToRect(layers[k], base.x, base.y, std::int64_t(base.x) + base.bitmap.Width(),
                       std::int64_t(base.y) + base.bitmap.Height());
    for (std::size_t k = layers.size() - 1; k >= 1; --k) {
        MergeInto(layers[k - 1], layers[k]);
        layers.pop_back();
    }
    Layer result = std::move(layers.front());
    if (result.opacity != 255) BakeOpacity(result);
    stack.RemoveAllAbove0();
    return result;
}

Layer MergeStack(const LayerStack& stack) { return MergeStack(LayerStack(stack)); }

}  // namespace velmora
