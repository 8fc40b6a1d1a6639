#include "marks/Tiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::marks {

namespace {

// The last of `count` cells starting at k × pitch, each `size` long, that covers v; −1 for none.
// Later cells start further on, so the last start at or before v is the only candidate.
std::int64_t LastCover(std::int64_t v, std::int64_t pitch, std::int64_t count, std::int64_t size) {
    if (v < 0 || count <= 0) return -1;
    const std::int64_t k = std::min(count - 1, v / pitch);
    return v - k * pitch < size ? k : -1;
}

// Pixels [from, to) of a row in one colour.
void FillRun(std::uint8_t* row, std::int64_t from, std::int64_t to, Color c) {
    if (to <= from) return;
    std::uint8_t* p = row + 3 * from;
    const std::uint8_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    if (r == g && g == b) {
        std::memset(p, r, std::size_t(to - from) * 3);
        return;
    }
    for (std::int64_t x = from; x < to; ++x, p += 3) p[0] = r, p[1] = g, p[2] = b;
}

// Every layer pixel takes the content of the last tile covering it. With `background`, the
// pixels no tile covers take it (alpha 255) in the same pass, so the layer need not be filled
// first; without, they are left as they are.
void Blit(const Bitmap& content, const TileGrid& g, Bitmap& layer, std::optional<Color> background = std::nullopt) {
    const std::int64_t dw = content.Width(), dh = content.Height();
    const std::int64_t lw = layer.Width(), lh = layer.Height();
    if (layer.Empty()) return;
    if (dw <= 0 || dh <= 0 || g.columns <= 0) {
        if (background) {
            layer.Fill(*background);
            if (layer.HasAlpha()) layer.SetAlpha(255);
        }
        return;
    }
    const bool alpha = content.HasAlpha();
    if (alpha) layer.EnsureAlpha(255);
    const std::int64_t lastColumn = std::min(g.columns - 1, (lw - 1) / g.pitchX);
    for (std::int64_t y = 0; y < lh; ++y) {
        const std::int64_t r = LastCover(y, g.pitchY, g.rows, dh);
        std::uint8_t* dst = layer.Row(int(y));
        std::uint8_t* dstA = alpha ? layer.AlphaRow(int(y)) : nullptr;
        if (r < 0) {
            if (background) {
                FillRun(dst, 0, lw, *background);
                if (alpha) std::memset(dstA, 255, std::size_t(lw));
            }
            continue;
        }
        const int sy = int(y - r * g.pitchY);
        const std::uint8_t* src = content.Row(sy);
        const std::uint8_t* srcA = alpha ? content.AlphaRow(sy) : nullptr;
        std::int64_t done = 0;  // pixels before this are written
        const auto gap = [&](std::int64_t to) {
            if (background && to > done) {
                FillRun(dst, done, to, *background);
                if (alpha) std::memset(dstA + done, 255, std::size_t(to - done));
            }
        };
        for (std::int64_t c = 0; c <= lastColumn; ++c) {
            const std::int64_t x0 = c * g.pitchX;
            std::int64_t end = std::min(x0 + dw, lw);
            if (c < g.columns - 1) end = std::min(end, x0 + g.pitchX);
            if (end <= x0) continue;
            gap(x0);
            const std::size_t n = std::size_t(end - x0);
            std::memcpy(dst + x0 * 3, src, n * 3);
            if (alpha) std::memcpy(dstA + x0, srcA, n);
            done = end;
        }
        gap(lw);
    }
}

}  // namespace

TextTile MakeTextTile(const text::DrawingFont& font, const std::string& text, Color color, Color background) {
    const text::TextSize e = font.Extent(text);
    const int fw = e.width, fh = e.height;
    TextTile tile;
    if (fw <= 0 || fh <= 0) return tile;
    // The glyphs are drawn once into a strip with a margin, so that ink reaching past the cell
    // (italic overhang) is found too.
    const int m = fh;
    const auto [stripWidth, stripHeight] = TextTileStrip(fw, fh);
    Bitmap::CheckSize(stripWidth, stripHeight);
    Bitmap ink(int(stripWidth), int(stripHeight), kBlack);
    font.TextOut(ink, m, m, text, kWhite, std::nullopt);

    tile.cell = Bitmap(fw, fh, background);
    for (int y = 0; y < ink.Height(); ++y) {
        const std::uint8_t* row = ink.Row(y);
        for (int x = 0; x < ink.Width(); ++x) {
            if (row[3 * x] == 0) continue;
            const int cx = x - m, cy = y - m;
            if (cx >= 0 && cx < fw && cy >= 0 && cy < fh) tile.cell.SetPixel(cx, cy, color);
            else tile.overhang.push_back({cx, cy});
        }
    }
    return tile;
}

namespace {

// The tiles whose overhang may land on a layer of that size: rows and columns 0..last.
std::pair<std::int64_t, std::int64_t> LastOverhangTile(const TextTile& tile, const TileGrid& g,
                                                       std::int64_t lw, std::int64_t lh) {
    const std::int64_t m = tile.cell.Height();
    return {std::min(g.rows - 1, (lh - 1 + m) / g.pitchY), std::min(g.columns - 1, (lw - 1 + m) / g.pitchX)};
}

}  // namespace

double TextTilesWork(const TextTile& tile, const TileGrid& g, std::int64_t lw, std::int64_t lh) {
    double work = 2 * double(lw) * double(lh);
    if (tile.overhang.empty() || lw <= 0 || lh <= 0) return work;
    const auto [lastRow, lastColumn] = LastOverhangTile(tile, g, lw, lh);
    if (lastRow < 0 || lastColumn < 0) return work;
    return work + 10 * double(lastRow + 1) * double(lastColumn + 1) * double(tile.overhang.size());
}

void DrawTextTiles(const TextTile& tile, Color color, Color background, const TileGrid& g, Bitmap& layer) {
    if (layer.Empty()) return;
    if (tile.cell.Empty()) {
        layer.Fill(background);
        return;
    }
    Blit(tile.cell, g, layer, background);
    if (tile.overhang.empty()) return;

    // Ink outside a tile's cell shows where no later tile's cell has painted over it.
    const std::int64_t fw = tile.cell.Width(), fh = tile.cell.Height();
    const std::int64_t lw = layer.Width(), lh = layer.Height();
    const auto [lastRow, lastColumn] = LastOverhangTile(tile, g, lw, lh);
    for (std::int64_t r = 0; r <= lastRow; ++r) {
        for (std::int64_t c = 0; c <= lastColumn; ++c) {
            for (const TextTile::Offset& o : tile.overhang) {
                const std::int64_t px = c * g.pitchX + o.dx, py = r * g.pitchY + o.dy;
                if (px < 0 || py < 0 || px >= lw || py >= lh) continue;
                const std::int64_t lr = LastCover(py, g.pitchY, g.rows, fh);
                const std::int64_t lc = LastCover(px, g.pitchX, g.columns, fw);
                const bool coveredLater = lr >= 0 && lc >= 0 && (lr > r || (lr == r && lc > c));
                if (!coveredLater) layer.SetPixel(int(px), int(py), color);
            }
        }
    }
}

void DrawPictureTiles(const Bitmap& picture, const TileGrid& g, Bitmap& layer) { Blit(picture, g, layer); }

}  // namespace velmora::marks
