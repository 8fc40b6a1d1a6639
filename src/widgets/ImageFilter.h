#pragma once
// The file-type filter of the dialogs that open images: every format the readers know together,
// all files, then each format alone.
#include <QString>

namespace velmora::widgets {

QString ReadableImagesFilter();

}  // namespace velmora::widgets
