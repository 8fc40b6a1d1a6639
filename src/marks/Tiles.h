#pragma once
// Drawing a tile grid. Tiles are drawn row by row, left to right, each over the ones before; the
// result is computed per pixel from the last tile covering it, so the cost is that of the layer,
// however small the pitch.
#include <cstdint>
#include <string>

#include "imaging/Bitmap.h"
#include "text/DrawingFont.h"

namespace velmora::marks {

struct TileGrid {
    std::int64_t pitchX = 1, pitchY = 1;   // >= 1
    std::int64_t columns = 0, rows = 0;    // tile (r, c) has its top-left at (c pitchX, r pitchY)
};

// Each tile is the text drawn on a solid `background` (its whole extent rectangle painted first);
// the pixels no tile covers are painted `background` as well, so `layer` may come uninitialised.
void DrawTextTiles(const text::DrawingFont& font, const std::string& text, Color color, Color background,
                   const TileGrid& grid, Bitmap& layer);

// Each tile is a copy of the picture, colours and alpha.
void DrawPictureTiles(const Bitmap& picture, const TileGrid& grid, Bitmap& layer);

}  // namespace velmora::marks
