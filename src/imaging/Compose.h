#pragma once
// Layer merging: the "over" rule on straight colours, covering the union of the rectangles.
#include "imaging/Layer.h"

namespace velmora {

// Merges `upper` over `lower`; returns the merged layer placed at the union rectangle's top-left,
// opacity 255. Per pixel, with effective alphas aU, aL = min(alpha, opacity) / 255:
// both cover: a = aU + aL(1 − aU), colour = (CU aU + CL aL (1 − aU)) / a rounded and clamped
// (a = 0 takes the upper colour), stored alpha round(a × 255); one covers: its colour and
// effective alpha; none: white, alpha 0. The alpha plane is dropped when every merged alpha is 255.
Layer MergeLayers(const Layer& lower, const Layer& upper);

// Same result, written into `lower` (in place when `upper` lies inside an opaque `lower`; only
// the upper's rectangle is touched then).
void MergeInto(Layer& lower, const Layer& upper);

// Cuts the layer to the rectangle (0, 0)–(width, height) of the image below it: what lies outside
// is dropped, so merging it never grows the image. A layer wholly outside becomes empty.
void ClipLayer(Layer& layer, int width, int height);

// Merges the whole stack from the top down (layer k into k − 1 for k = n..1) and returns the
// single remaining layer. Every layer above 0 is first cut to layer 0's rectangle, so the result
// has layer 0's size and position whatever reaches past it. The rvalue form reuses layer 0's
// bitmap.
Layer MergeStack(LayerStack&& stack);
Layer MergeStack(const LayerStack& stack);

}  // namespace velmora
