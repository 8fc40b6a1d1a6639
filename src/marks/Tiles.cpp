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

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }  // b > 0
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The overhang ink that shows, as runs of columns: for each tile row r and overhang offset o,
// visit(r, o, c0, c1) for the columns c0..c1 whose ink pixel (c pitchX + dx, r pitchY + dy) lies
// on the layer and is not painted over by a later tile's cell. A pixel is painted over later when
// the last cell covering it comes after the tile in drawing order: a later row, or the same row
// and a later column. Along a row of tiles the ink pixel keeps its place within the pitch, so
// which columns cover it later follows from a few comparisons, not a pass over the columns; the
// cost is that of the rows times the offsets, however dense the grid. Returns the number of
// (row, offset) pairs looked at.
template <typename Visit>
std::int64_t ForOverhangRuns(const TextTile& tile, const TileGrid& g, std::int64_t lw, std::int64_t lh,
                             Visit visit) {
    const std::int64_t fw = tile.cell.Width(), fh = tile.cell.Height();
    const std::int64_t px = g.pitchX, columns = g.columns;
    const auto [lastRow, lastColumn] = LastOverhangTile(tile, g, lw, lh);
    std::int64_t pairs = 0;
    for (std::int64_t r = 0; r <= lastRow; ++r) {
        for (const TextTile::Offset& o : tile.overhang) {
            ++pairs;
            const std::int64_t y = r * g.pitchY + o.dy;
            if (y < 0 || y >= lh) continue;
            const std::int64_t dx = o.dx;
            // The columns whose ink pixel lies on the layer.
            const std::int64_t lo = std::max<std::int64_t>(0, CeilDiv(-dx, px));
            const std::int64_t hi = std::min(lastColumn, FloorDiv(lw - 1 - dx, px));
            if (lo > hi) continue;
            const auto run = [&](std::int64_t c0, std::int64_t c1) {
                c0 = std::max(c0, lo), c1 = std::min(c1, hi);
                if (c0 <= c1) visit(r, o, c0, c1);
            };
            const std::int64_t lastRowCover = LastCover(y, g.pitchY, g.rows, fh);
            if (lastRowCover < r) {  // no later row covers the pixel, nor does this one
                run(lo, hi);
                continue;
            }
            // x = c px + dx = (c + q) px + m. While c + q is a column, the last cell covering x is
            // column c + q, or none when m falls in the gap after a cell; beyond the last column,
            // the last column's cell covers x up to its end and none does further on.
            const std::int64_t q = FloorDiv(dx, px), m = dx - q * px;
            const bool gap = m >= fw;
            const std::int64_t split = columns - 1 - q;  // the last c with c + q a column
            const std::int64_t uncovered = std::max(split + 1, CeilDiv((columns - 1) * px + fw - dx, px));
            if (lastRowCover > r) {
                // A later row covers the pixel wherever any column does.
                if (gap) run(lo, split);
                run(uncovered, hi);
            } else {
                // This row is the last to cover it: shown unless a later column does.
                if (gap || q <= 0) run(lo, split);
                run(std::max(split + 1, columns - 1), uncovered - 1);
                run(uncovered, hi);
            }
        }
    }
    return pairs;
}

}  // namespace

double TextTilesWork(const TextTile& tile, const TileGrid& g, std::int64_t lw, std::int64_t lh) {
    double work = 6 * double(lw) * double(lh);
    if (tile.overhang.empty() || lw <= 0 || lh <= 0) return work;
    double shown = 0;
    const std::int64_t pairs =
        ForOverhangRuns(tile, g, lw, lh, [&](std::int64_t, const TextTile::Offset&, std::int64_t c0,
                                             std::int64_t c1) { shown += double(c1 - c0 + 1); });
    return work + 4 * double(pairs) + 2 * shown;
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
    const std::uint8_t red = RedOf(color), green = GreenOf(color), blue = BlueOf(color);
    ForOverhangRuns(tile, g, layer.Width(), layer.Height(),
                    [&](std::int64_t r, const TextTile::Offset& o, std::int64_t c0, std::int64_t c1) {
                        std::uint8_t* row = layer.Row(int(r * g.pitchY + o.dy));
                        for (std::int64_t c = c0; c <= c1; ++c) {
                            std::uint8_t* p = row + 3 * (c * g.pitchX + o.dx);
                            p[0] = red, p[1] = green, p[2] = blue;
                        }
                    });
}

void DrawPictureTiles(const Bitmap& picture, const TileGrid& g, Bitmap& layer) { Blit(picture, g, layer); }

}  // namespace velmora::marks
