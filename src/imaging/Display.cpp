#include "imaging/Display.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "base/Error.h"

namespace velmora {

namespace {

// c × a / 255 rounded, exactly, for c, a in 0..255.
inline std::uint32_t Premultiply(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// How target cells of an axis cover the source: cell i takes source pixels first[i] ..
// first[i] + count[i] - 1, with weights (in 1/256 of a pixel) from `weights`.
struct Coverage {
    std::vector<int> first, count;
    std::vector<std::uint16_t> weights;  // count[i] of them per cell, in cell order
    std::vector<std::size_t> offset;     // where cell i's weights start
};

Coverage Cover(int source, int target) {
    Coverage c;
    c.first.resize(std::size_t(target));
    c.count.resize(std::size_t(target));
    c.offset.resize(std::size_t(target));
    // In units of 1 / (256 × target) of a source pixel, so every boundary is a whole number.
    const std::int64_t unit = 256 * std::int64_t(target);
    for (int i = 0; i < target; ++i) {
        const std::int64_t from = std::int64_t(i) * source * 256, to = std::int64_t(i + 1) * source * 256;
        const int a = int(from / unit), b = int(std::min<std::int64_t>((to + unit - 1) / unit, source));
        c.first[std::size_t(i)] = a;
        c.count[std::size_t(i)] = b - a;
        c.offset[std::size_t(i)] = c.weights.size();
        for (int s = a; s < b; ++s) {
            const std::int64_t lo = std::max<std::int64_t>(from, std::int64_t(s) * unit);
            const std::int64_t hi = std::min<std::int64_t>(to, std::int64_t(s + 1) * unit);
            c.weights.push_back(std::uint16_t((hi - lo + target / 2) / target));
        }
    }
    return c;
}

}  // namespace

void ToPremultipliedArgb(const Bitmap& bitmap, Rect part, int opacity, int width, int height, std::uint32_t* out,
                         std::size_t stride) {
    if (part.Empty() || part.x < 0 || part.y < 0 || part.x + part.width > bitmap.Width() ||
        part.y + part.height > bitmap.Height() || width < 1 || height < 1 || width > part.width ||
        height > part.height) {
        throw Error("ToPremultipliedArgb: size out of range");
    }
    const auto limit = std::uint8_t(std::clamp(opacity, 0, 255));
    const bool hasAlpha = bitmap.HasAlpha();
    auto rowOf = [&](int y, auto&& pixel) {
        const std::uint8_t* rgb = bitmap.Row(part.y + y) + 3 * std::size_t(part.x);
        const std::uint8_t* alpha = hasAlpha ? bitmap.AlphaRow(part.y + y) + part.x : nullptr;
        for (int x = 0; x < part.width; ++x, rgb += 3) {
            const std::uint32_t a = alpha ? std::min(alpha[x], limit) : limit;
            pixel(x, a, rgb);
        }
    };
    if (width == part.width && height == part.height) {
        for (int y = 0; y < height; ++y) {
            std::uint32_t* o = out + stride * std::size_t(y);
            rowOf(y, [o](int x, std::uint32_t a, const std::uint8_t* rgb) {
                o[x] = a == 0 ? 0
                              : a << 24 | Premultiply(rgb[0], a) << 16 | Premultiply(rgb[1], a) << 8 |
                                    Premultiply(rgb[2], a);
            });
        }
        return;
    }
    // Each source row is shrunk across into `across` (premultiplied, weighted sums), which is
    // added down into `sums` with the row's weight in the target row it falls on. Bands of target
    // rows are independent: a large layer is shrunk in two at once.
    const Coverage cx = Cover(part.width, width), cy = Cover(part.height, height);
    const double area = double(part.width) * part.height / (double(width) * height) * 256.0 * 256.0 * 255.0;
    auto band = [&](int fromRow, int toRow) {
        std::vector<std::uint64_t> across(std::size_t(width) * 4);
        std::vector<double> sums(std::size_t(width) * 4);
        auto add = [&](int t, int k) {
            const double weight = cy.weights[cy.offset[std::size_t(t)] + std::size_t(k)];
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += double(across[i]) * weight;
        };
        // Each source row belongs to the lowest target row still open (ty), and the last row of
        // one target row may also be the first of the next.
        int ty = fromRow;
        for (int sy = cy.first[std::size_t(fromRow)]; ty < toRow; ++sy) {
            const std::uint8_t* rgb = bitmap.Row(part.y + sy) + 3 * std::size_t(part.x);
            const std::uint8_t* alpha = hasAlpha ? bitmap.AlphaRow(part.y + sy) + part.x : nullptr;
            bool clear = true;
            for (int tx = 0; tx < width; ++tx) {
                std::uint64_t r = 0, g = 0, b = 0, a = 0;
                const std::uint16_t* w = &cx.weights[cx.offset[std::size_t(tx)]];
                const int first = cx.first[std::size_t(tx)], n = cx.count[std::size_t(tx)];
                const std::uint8_t* p = rgb + 3 * std::size_t(first);
                for (int k = 0; k < n; ++k, p += 3) {
                    // Most of a watermark layer is clear: those pixels add nothing.
                    const std::uint32_t alphaOf = alpha ? std::min(alpha[first + k], limit) : limit;
                    if (alphaOf == 0) continue;
                    const std::uint32_t aw = alphaOf * w[k];
                    r += p[0] * aw, g += p[1] * aw, b += p[2] * aw, a += aw;
                }
                std::uint64_t* o = &across[std::size_t(tx) * 4];
                o[0] = r, o[1] = g, o[2] = b, o[3] = a * 255;
                clear = clear && a == 0;
            }
            const int k = sy - cy.first[std::size_t(ty)];
            if (!clear) add(ty, k);
            if (k + 1 < cy.count[std::size_t(ty)]) continue;
            std::uint32_t* o = out + stride * std::size_t(ty);
            auto channel = [area](double v) { return std::uint32_t(std::min(255.0, v / area + 0.5)); };
            for (int tx = 0; tx < width; ++tx) {
                const double* s = &sums[std::size_t(tx) * 4];
                const std::uint32_t a = channel(s[3]);
                o[tx] = a << 24 | std::min(a, channel(s[0])) << 16 | std::min(a, channel(s[1])) << 8 |
                        std::min(a, channel(s[2]));
            }
            std::fill(sums.begin(), sums.end(), 0.0);
            ++ty;
            if (ty < toRow && cy.first[std::size_t(ty)] == sy && !clear) add(ty, 0);
        }
    };
    if (std::int64_t(part.width) * part.height < (1 << 20) || height < 2) {
        band(0, height);
        return;
    }
    std::exception_ptr failed;
    std::thread other([&] {
        try {
            band(height / 2, height);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        band(0, height / 2);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace velmora
