/*
 * Converts between the program's Bitmap, which keeps RGB rows and a separate alpha plane, and
 * QImage in byte-ordered RGB888 or RGBA8888. Both directions copy row by row, because QImage pads
 * each scanline to four bytes; an empty input gives an empty result.
 */
#include "preview/QtImage.h"

#include <cstring>

namespace velmora::preview {

QImage ToQImage(const Bitmap& bitmap) {
    if (bitmap.Empty()) return {};
    const int w = bitmap.Width(), h = bitmap.Height();
    if (!bitmap.HasAlpha()) {
        QImage image(w, h, QImage::Format_RGB888);
        // Without alpha the layouts match, so each row is copied straight.
        for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), bitmap.Row(y), bitmap.Stride());
        return image;
    }
    QImage image(w, h, QImage::Format_RGBA8888);
    // With alpha, each pixel's three colour bytes and its alpha byte are interleaved into four.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* rgb = bitmap.Row(y);
        const std::uint8_t* alpha = bitmap.AlphaRow(y);
        std::uint8_t* out = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            out[4 * x] = rgb[3 * x];
            out[4 * x + 1] = rgb[3 * x + 1];
            out[4 * x + 2] = rgb[3 * x + 2];
            out[4 * x + 3] = alpha[x];
        }
    }
    return image;
}

Bitmap FromQImage(const QImage& image) {
    if (image.isNull()) return {};
    const bool alpha = image.hasAlphaChannel();
    // The conversion turns any input format, indexed or premultiplied included, into byte-ordered
    // RGB or straight-alpha RGBA.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // Uninitialized is enough, since every byte is written below.
    Bitmap bitmap = Bitmap::Uninitialized(source.width(), source.height(), alpha);
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);
        if (!alpha) {
            std::memcpy(bitmap.Row(y), in, bitmap.Stride());
            continue;
        }
        std::uint8_t* rgb = bitmap.Row(y);
        std::uint8_t* a = bitmap.AlphaRow(y);
        for (int x = 0; x < source.width(); ++x) {
            rgb[3 * x] = in[4 * x];
            rgb[3 * x + 1] = in[4 * x + 1];
            rgb[3 * x + 2] = in[4 * x + 2];
            a[x] = in[4 * x + 3];
        }
    }
    return bitmap;
}

}  // namespace velmora::preview
