#pragma once
// Bitmaps across the toolkit's border: a QImage to draw, print or put on the clipboard, and back.
#include <QImage>

#include "imaging/Bitmap.h"

namespace velmora::preview {

// RGB888, or RGBA8888 (straight alpha, as the bitmap holds it) when there is an alpha plane.
QImage ToQImage(const Bitmap& bitmap);
// Any QImage; an alpha plane only when the image has an alpha channel.
Bitmap FromQImage(const QImage& image);

}  // namespace velmora::preview
