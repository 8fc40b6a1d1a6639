// Layers as a screen draws them: premultiplied pixels, exact at their own size, area averages
// when shrunk, the same whether shrunk in one piece or in bands.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/Display.h"

namespace velmora {
namespace {

std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(Display, OwnSizeIsExactAndOpacityLimitsAlpha) {
    Bitmap bitmap(3, 1);
    bitmap.SetPixel(0, 0, MakeColor(255, 128, 1));
    bitmap.SetPixel(1, 0, MakeColor(200, 100, 50));
    bitmap.SetPixel(2, 0, MakeColor(9, 9, 9));
    bitmap.AllocateAlpha();
    bitmap.SetPixelAlpha(0, 0, 255);
    bitmap.SetPixelAlpha(1, 0, 51);
    bitmap.SetPixelAlpha(2, 0, 0);
    std::vector<std::uint32_t> out(3);
    ToPremultipliedArgb(bitmap, Rect{0, 0, 3, 1}, 128, 3, 1, out.data(), 3);
    // min(alpha, 128); c × a / 255 rounded.
    EXPECT_EQ(out[0], Argb(128, 128, 64, 1));
    EXPECT_EQ(out[1], Argb(51, 40, 20, 10));
    EXPECT_EQ(out[2], 0u);
    // A part of it, at 2 words a row.
    std::vector<std::uint32_t> part(2, 7);
    ToPremultipliedArgb(bitmap, Rect{1, 0, 1, 1}, 255, 1, 1, part.data(), 2);
    EXPECT_EQ(part[0], Argb(51, 40, 20, 10));
    EXPECT_THROW(ToPremultipliedArgb(bitmap, Rect{1, 0, 3, 1}, 255, 1, 1, part.data(), 2), std::exception);
}

// A layer three times the size of the target in both directions, large enough to be shrunk in
// two bands: every target pixel is the average of its 3 × 3 premultiplied source pixels.
TEST(Display, ShrinkIsTheAreaAverageOfPremultipliedPixels) {
    const int width = 1203, height = 1002;
    Bitmap bitmap(width, height);
    bitmap.AllocateAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bitmap.SetPixel(x, y, MakeColor(std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x + y)));
            bitmap.SetPixelAlpha(x, y, std::uint8_t((x * 3 + y) % 7 == 0 ? 0 : (x ^ y) & 255));
        }
    const int tw = width / 3, th = height / 3;
    std::vector<std::uint32_t> out(std::size_t(tw) * th);
    ToPremultipliedArgb(bitmap, Rect{0, 0, width, height}, 200, tw, th, out.data(), std::size_t(tw));
    int worst = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            double sum[4] = {0, 0, 0, 0};
            for (int y = 3 * ty; y < 3 * ty + 3; ++y)
                for (int x = 3 * tx; x < 3 * tx + 3; ++x) {
                    const double a = std::min<int>(bitmap.Alpha(x, y), 200);
                    const Color c = bitmap.Pixel(x, y);
                    sum[0] += a, sum[1] += RedOf(c) * a / 255, sum[2] += GreenOf(c) * a / 255,
                        sum[3] += BlueOf(c) * a / 255;
                }
            const std::uint32_t got = out[std::size_t(ty) * tw + tx];
            const int channels[4] = {int(got >> 24), int(got >> 16 & 255), int(got >> 8 & 255), int(got & 255)};
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(channels[c] - int(sum[c] / 9 + 0.5)));
        }
    EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace velmora
