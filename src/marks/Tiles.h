#pragma once
// Drawing a tile grid. Tiles are drawn row by row, left to right, each over the ones before; the
// result is computed per pixel from the last tile covering it, so the cost is that of the layer,
// however small the pitch.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Bitmap.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

struct TileGrid {
    std::int64_t pitchX = 1, pitchY = 1;   // >= 1
    std::int64_t columns = 0, rows = 0;    // tile (r, c) has its top-left at (c pitchX, r pitchY)
};

// One tile of text, drawn once: its cell (the text's extent in `background`, the glyphs in the
// text colour) and the ink that reaches past the cell (italic overhang), as offsets from the
// cell's top-left.
struct TextTile {
    struct Offset {
        int dx, dy;
    };
    Bitmap cell;
    std::vector<Offset> overhang;
};
// The text is drawn once into a strip with room around it for the overhang: for a text extent of
// width × height the strip is (width + 2 height) × 3 height.
TextTile MakeTextTile(const text::DrawingFont& font, const std::string& text, Color color, Color background);
inline std::pair<std::int64_t, std::int64_t> TextTileStrip(std::int64_t width, std::int64_t height) {
    return {width + 2 * height, 3 * height};
}

// The work of DrawTextTiles on a layer of that size, in the units of kMaxRenderWork (Render.h),
// known before drawing: the layer, the rows of tiles times the overhang pixels, and the overhang
// pixels that show.
double TextTilesWork(const TextTile& tile, const TileGrid& grid, std::int64_t layerWidth,
                     std::int64_t layerHeight);

// Each tile is the cell (its whole extent rectangle painted) with its overhang in `color`; the
// pixels no tile covers are painted `background` as well, so `layer` may come uninitialised.
void DrawTextTiles(const TextTile& tile, Color color, Color background, const TileGrid& grid, Bitmap& layer);

// Each tile is a copy of the picture, colours and alpha.
void DrawPictureTiles(const Bitmap& picture, const TileGrid& grid, Bitmap& layer);

}  // namespace velmora::marks
