#pragma once
// The renderer: turns a renderer state into its current layer (bitmap, position, opacity) for a
// target image of ImageWidth × ImageHeight.
#include <string>

#include "imaging/Layer.h"
#include "marks/Marks.h"
#include "marks/RenderState.h"

namespace velmora::marks {

// Replaces the working font by one made from this description (non-antialiased).
void MakeDrawingFont(RenderState& state, int width, int height, const std::string& face, int weight,
                     int italic, int escapement);

// TextExtent from the text (or the picture) limited to the image; sizes the layer bitmap.
void SizeBox(RenderState& state, const std::string& text);

// LayerPosX/LayerPosY from the anchor, the offsets and auto fit.
void PlaceLayer(RenderState& state);

// Resizes `layer` to the tiled size and draws the grid of cells: the text for a text watermark,
// the picture for a picture watermark (its size is then `cell`'s).
void DrawTiles(RenderState& state, const Bitmap& cell, Bitmap& layer);

// The most work rendering one image's watermarks may take, in units of about a nanosecond of one
// core of an ordinary machine (a pixel drawn, copied or keyed costs one to sixteen, a shadow's
// blur one per 24 multiply-adds): 1500 million, about a second and a half at most. With the pixel
// limit on every intermediate layer (Bitmap::PixelLimit, 256 megapixels) it bounds the time and
// memory of any project, whatever its values; a render over either fails at once.
inline constexpr double kMaxRenderWork = 1.5e9;

// The whole render, from scratch, into state.CurrentLayer. Before any pixel is drawn the layer's
// size after every step and the total work are worked out; a render whose layer would pass the
// pixel limit at any step, or whose work would pass kMaxRenderWork, throws Error naming the
// watermark (by its Name) and the reason. Outline and volume sizes and the volume angle render
// within the ranges the editor's controls offer (1..2, 1..5, 0..360); the state keeps its values.
void RenderLayer(RenderState& state);

// The render protocol every caller but the editor uses (preview, batch run, command line), each
// with a renderer state of its own: the record is loaded (LoadMark, Editor.h) and rendered for a
// width × height image; the finished layer is moved out of the state. The result depends only on
// the record and the size.
Layer RenderMark(RenderState& state, const Marks& mark, int imageWidth, int imageHeight);

// The render protocol up to the drawing: the work RenderMark would do for this record and size,
// in the units of kMaxRenderWork (0 for a layer with nothing to draw). Throws as RenderMark does
// when the watermark alone is over the limits.
double PlanMark(RenderState& state, const Marks& mark, int imageWidth, int imageHeight);

// The limit holds for an image's watermarks together too: throws Error, before any is drawn, when
// their work adds up to more than kMaxRenderWork (naming the heaviest), or when one alone is over
// the limits (naming it).
void CheckMarksWork(RenderState& state, const MarksList& marks, int imageWidth, int imageHeight);

}  // namespace velmora::marks
