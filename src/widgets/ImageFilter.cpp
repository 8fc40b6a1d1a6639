/*
 * Builds a file-dialog filter string from the readable image formats: every extension mask
 * together, all files, then each format alone, joined with ";;".
 */
#include "widgets/ImageFilter.h"

#include <QStringList>

#include "codecs/Codecs.h"

namespace velmora::widgets {

QString ReadableImagesFilter() {
    QStringList all, each;
    for (const ImageFormat& format : ImageFormats()) {
        if (!format.canRead) continue;
        QStringList masks;
        for (const std::string& ext : format.extensions) masks << "*." + QString::fromStdString(ext);
        all << masks;
        each << QString::fromStdString(format.name) + " (" + masks.join(' ') + ")";
    }
    // For example, PNG (png) and JPEG (jpg, jpeg) give "Common Graphic Files (*.png *.jpg
    // *.jpeg);;All Files (*.*);;PNG (*.png);;JPEG (*.jpg *.jpeg)".
    return QStringList{"Common Graphic Files (" + all.join(' ') + ")", "All Files (*.*)"}.join(";;") + ";;" +
           each.join(";;");
}

}  // namespace velmora::widgets
