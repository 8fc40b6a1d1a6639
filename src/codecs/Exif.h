#pragma once
// The parts of an EXIF block the codecs act on: the orientation tag, the pixel size and the
// thumbnail.
#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

namespace velmora::codecs {

// Orientation 1..8 from an APP1 payload ("Exif\0\0" + TIFF structure), stored as SHORT or LONG;
// 1 when absent or invalid.
int ExifOrientation(const std::vector<std::uint8_t>& app1);

// Rewrites the payload for an upright copy: orientation set to 1 and the IFD1 link (the embedded
// thumbnail) cut. Returns false, leaving `app1` alone, when the block is not well formed.
bool NormalizeExif(std::vector<std::uint8_t>& app1);

// Sets PixelXDimension and PixelYDimension, where the block has them, to the size of the image
// it goes with (after turning and resizing); a block that is not well formed is left alone.
void SetExifPixelSize(std::vector<std::uint8_t>& app1, int width, int height);

// Turns a bitmap stored with EXIF/TIFF orientation `orientation` upright.
void ApplyOrientation(Bitmap& image, int orientation);

}  // namespace velmora::codecs
