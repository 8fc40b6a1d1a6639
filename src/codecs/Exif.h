#pragma once
// The parts of an EXIF block the codecs act on: the orientation tag and the thumbnail.
#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

namespace velmora::codecs {

// Orientation 1..8 from an APP1 payload ("Exif\0\0" + TIFF structure); 1 when absent or invalid.
int ExifOrientation(const std::vector<std::uint8_t>& app1);

// Rewrites the payload for an upright copy: orientation set to 1 and the IFD1 link (the embedded
// thumbnail) cut. Returns false, leaving `app1` alone, when the block is not well formed.
bool NormalizeExif(std::vector<std::uint8_t>& app1);

// Turns a bitmap stored with EXIF/TIFF orientation `orientation` upright.
void ApplyOrientation(Bitmap& image, int orientation);

}  // namespace velmora::codecs
