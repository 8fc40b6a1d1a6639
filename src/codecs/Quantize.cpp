/*
 * Turns an RGB bitmap into a palette and one byte index per pixel. An exact pass first collects
 * distinct colours in order of first appearance and gives up once there are more than maxColors.
 * Otherwise the pixels are counted in a histogram of 5-bit-per-channel cells, median cut splits
 * those cells into boxes whose weighted means become the palette, and each pixel takes the entry
 * nearest its cell's centre, cached per cell. Pixels marked in skip are left out of both passes
 * and get index 0.
 */
#include "codecs/Quantize.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace velmora::codecs {

namespace {

// Packs a pixel as 0xRRGGBB, an exact key for the exact pass.
constexpr std::uint32_t Pack(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

// Exact palette when the image has few colours; false when it has more than `maxColors`.
bool ExactPalette(const Bitmap& image, int maxColors, const std::vector<bool>* skip, Quantized& q) {
    // Maps each colour to its palette index; emplace's arguments are evaluated before insertion,
    // so the first colour gets 0, the next 1.
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    const std::uint8_t* p = image.Data();
    for (std::size_t i = 0, n = image.PixelCount(); i < n; ++i, p += 3) {
        if (skip && (*skip)[i]) {
            q.indices[i] = 0;
            continue;
        }
        std::uint32_t c = Pack(p);
        auto it = seen.find(c);
        if (it == seen.end()) {
            // Leaves q partly filled; Quantize clears the palette and overwrites every index
            // afterwards.
            if (int(seen.size()) == maxColors) return false;
            it = seen.emplace(c, std::uint8_t(seen.size())).first;
            q.palette.insert(q.palette.end(), p, p + 3);
        }
        q.indices[i] = it->second;
    }
    return true;
}

// Median cut over a 5-bit-per-channel histogram.
struct Box {
    std::vector<std::uint32_t> colors;  // 15-bit keys with weight > 0
    // Total pixel count of the box's cells.
    std::uint64_t weight = 0;
};

void MedianCut(const std::vector<std::uint32_t>& histogram, int maxColors, std::vector<std::uint8_t>& palette) {
    std::vector<Box> boxes(1);
    for (std::uint32_t k = 0; k < histogram.size(); ++k)
        if (histogram[k]) {
            boxes[0].colors.push_back(k);
            boxes[0].weight += histogram[k];
        }
    // Channel 0 is bits 10..14 of the key, 1 is bits 5..9, 2 is bits 0..4.
    auto channel = [](std::uint32_t k, int c) { return int((k >> (10 - 5 * c)) & 31); };
    // Each pass adds one box; the loop also stops when no box has two or more cells left.
    while (int(boxes.size()) < maxColors) {
        // Split the heaviest box that still has more than one colour, along its longest side.
        int pick = -1;
        std::uint64_t best = 0;
        for (int i = 0; i < int(boxes.size()); ++i)
            if (boxes[std::size_t(i)].colors.size() > 1 && boxes[std::size_t(i)].weight > best)
                best = boxes[std::size_t(i)].weight, pick = i;
        if (pick < 0) break;
        Box& box = boxes[std::size_t(pick)];
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (auto k : box.colors)
            for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], channel(k, c)), hi[c] = std::max(hi[c], channel(k, c));
        // Strict comparison: ties go to the lower channel.
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        std::sort(box.colors.begin(), box.colors.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return channel(a, axis) < channel(b, axis); });
        std::uint64_t half = box.weight / 2, acc = 0;
        std::size_t cut = 0;
        while (cut < box.colors.size() - 1 && acc + histogram[box.colors[cut]] <= half) acc += histogram[box.colors[cut++]];
        if (cut == 0) cut = 1;
        Box upper;
        upper.colors.assign(box.colors.begin() + std::ptrdiff_t(cut), box.colors.end());
        box.colors.resize(cut);
        box.weight = 0;
        for (auto k : box.colors) box.weight += histogram[k];
        for (auto k : upper.colors) upper.weight += histogram[k];
        // Appended last, because push_back may reallocate and invalidate box.
        boxes.push_back(std::move(upper));
    }
    for (const Box& box : boxes) {
        std::uint64_t sum[3] = {0, 0, 0};
        for (auto k : box.colors)
            for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t(channel(k, c)) * histogram[k];
        for (int c = 0; c < 3; ++c) {
            // Centre of the 5-bit cell, scaled back to 8 bits.
            double mean = box.weight ? double(sum[c]) / double(box.weight) : 0;
            // A 5-bit mean of 31 maps to 255 and 15.5 to 128.
            palette.push_back(std::uint8_t(std::min(255.0, mean * 255.0 / 31.0 + 0.5)));
        }
    }
}

}  // namespace

Quantized Quantize(const Bitmap& image, int maxColors, const std::vector<bool>* skip) {
    Quantized q;
    q.indices.resize(image.PixelCount());
    if (ExactPalette(image, maxColors, skip, q)) {
        // An image with every pixel skipped still gets one black entry, so the palette is never
        // empty.
        if (q.palette.empty()) q.palette = {0, 0, 0};
        return q;
    }
    q.palette.clear();
    std::vector<std::uint32_t> histogram(1u << 15);
    // Keeps the top 5 bits of each channel, the same cells as MedianCut's keys.
    auto key = [](const std::uint8_t* p) { return std::uint32_t(p[0] >> 3) << 10 | std::uint32_t(p[1] >> 3) << 5 | (p[2] >> 3); };
    const std::uint8_t* p = image.Data();
    for (std::size_t i = 0, n = image.PixelCount(); i < n; ++i, p += 3)
        if (!skip || !(*skip)[i]) ++histogram[key(p)];
    MedianCut(histogram, maxColors, q.palette);

    // Nearest palette entry per 5-bit cell, filled on first use.
    std::vector<std::int16_t> cache(1u << 15, -1);
    int colors = int(q.palette.size() / 3);
    p = image.Data();
    for (std::size_t i = 0, n = image.PixelCount(); i < n; ++i, p += 3) {
        if (skip && (*skip)[i]) {
            q.indices[i] = 0;
            continue;
        }
        std::uint32_t k = key(p);
        if (cache[k] < 0) {
            // Measured from the cell's centre, not the pixel, so every pixel of a cell gets the
            // same entry and the cache stays exact; 107 becomes 108.
            int r = int(p[0] & 0xF8) | 4, g = int(p[1] & 0xF8) | 4, b = int(p[2] & 0xF8) | 4;
            int best = 0, bestDist = 1 << 30;
            for (int c = 0; c < colors; ++c) {
                int dr = r - q.palette[std::size_t(c) * 3], dg = g - q.palette[std::size_t(c) * 3 + 1],
                    db = b - q.palette[std::size_t(c) * 3 + 2];
                // Green counts most, red least; ties keep the lower index.
                int d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
                if (d < bestDist) bestDist = d, best = c;
            }
            cache[k] = std::int16_t(best);
        }
        q.indices[i] = std::uint8_t(cache[k]);
    }
    return q;
}

}  // namespace velmora::codecs
