#pragma once
// The renderer: turns the editor state into its current layer (bitmap, position, opacity) for a
// target image of ImageWidth × ImageHeight.
#include <ctime>
#include <string>

#include "imaging/Layer.h"
#include "marks/EditorState.h"
#include "marks/Marks.h"

namespace velmora::marks {

// Replaces the working font by one made from this description (non-antialiased).
void MakeDrawingFont(EditorState& state, int width, int height, const std::string& face, int weight,
                     int italic, int escapement);

// TextExtent from the text (or the picture) limited to the image; sizes the layer bitmap.
void SizeBox(EditorState& state, const std::string& text);

// LayerPosX/LayerPosY from the anchor, the offsets and auto fit.
void PlaceLayer(EditorState& state);

// Resizes `layer` to the tiled size and draws the grid of cells: the text for a text watermark,
// the picture for a picture watermark (its size is then `cell`'s).
void DrawTiles(EditorState& state, const Bitmap& cell, Bitmap& layer);

// The most work rendering one image's watermarks may take, in units of about a nanosecond of one
// core of an ordinary machine (a pixel drawn, copied or keyed costs one to sixteen, a shadow's
// blur one per 24 multiply-adds): 1500 million, about a second and a half at most. With the pixel
// limit on every intermediate layer (Bitmap::PixelLimit, 256 megapixels) it bounds the time and
// memory of any project, whatever its values; a render over either fails at once.
inline constexpr double kMaxRenderWork = 1.5e9;

// The whole render, from scratch, into state.CurrentLayer. Before any pixel is drawn the layer's
// size after every step and the total work are worked out; a render whose layer would pass the
// pixel limit at any step, or whose work would pass kMaxRenderWork, throws Error naming the
// watermark (the name box) and the reason. Outline and volume sizes and the volume angle render
// within the ranges the editor's controls offer (1..2, 1..5, 0..360); the state keeps its values.
void RenderLayer(EditorState& state);

// The render protocol every caller uses (preview, batch run, command line): the watermark is
// loaded in "Edit" mode and rendered for a width × height image; the finished layer is moved out
// of the state. The result depends only on the record and the size.
Layer RenderMark(EditorState& state, const Marks& mark, int imageWidth, int imageHeight);

// The render protocol up to the drawing: the work RenderMark would do for this record and size,
// in the units of kMaxRenderWork (0 for a layer with nothing to draw). Throws as RenderMark does
// when the watermark alone is over the limits.
double PlanMark(EditorState& state, const Marks& mark, int imageWidth, int imageHeight);

// The limit holds for an image's watermarks together too: throws Error, before any is drawn, when
// their work adds up to more than kMaxRenderWork (naming the heaviest), or when one alone is over
// the limits (naming it).
void CheckMarksWork(EditorState& state, const MarksList& marks, int imageWidth, int imageHeight);

// What the insert-field list puts into the text; the caller knows the selected image.
struct InsertInputs {
    std::string selectedName;        // file name with extension
    std::string selectedSize;        // "N Kb"
    std::string selectedDimensions;  // "W x H"
    std::time_t now = 0;
};
inline constexpr const char* kInsertItems[6] = {"Insert", "File Name", "File Size",
                                                "Image Size", "Date", "Time"};
std::string InsertFieldValue(int index, const InsertInputs& inputs);
// The list's change handler: appends " " + value to the text and renders; index 0 does nothing.
void ComboBoxInsertInfoChange(EditorState& state, int index, const InsertInputs& inputs);

}  // namespace velmora::marks
