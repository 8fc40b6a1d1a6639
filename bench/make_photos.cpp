// Writes reproducible photo-like JPEGs for the benchmarks: smooth gradients, soft shapes, edges
// and sensor-like noise, so that the codecs see data like real photographs.
// Usage: velmora-make-photos OUTDIR COUNT [WIDTH HEIGHT]
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 32-bit xorshift step with shifts 13, 17 and 5; it updates the state in place and returns it. A
// state of zero would stay zero for good.
std::uint32_t Next(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void Photo(const std::filesystem::path& path, int index, int w, int h) {
    // Each index gets its own fixed seed, so the same COUNT always writes the same photos.
    std::uint32_t seed = 0x9E3779B9u * std::uint32_t(index + 1);
    // The wave frequencies come out as fx from 1.0 to 2.98 and fy from 1.0 to 2.65. The soft
    // circle's centre can fall anywhere from 0 to 0.99 of the width and height.
    const double fx = 1.0 + (Next(seed) % 100) / 50.0, fy = 1.0 + (Next(seed) % 100) / 60.0;
    const double cx = w * ((Next(seed) % 100) / 100.0), cy = h * ((Next(seed) % 100) / 100.0);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    // A file that cannot be opened is skipped without a message, and main still returns 0.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            // The distance from the centre is taken as a fraction of the width, so the falloff
            // looks the same at any size.
            const double d = std::hypot(x - cx, y - cy) / w;
            double r = 120 + 90 * std::sin(u * 3.1 * fx + v) - 60 * d;
            double g = 110 + 70 * std::cos(v * 2.3 * fy - u) + 40 * std::sin(d * 9);
            double b = 140 + 80 * std::sin((u + v) * 2.0) - 50 * v;
            // The blocks are 160 × 120 pixels. For example, the block at column 0, row 0 (0 + 0 =
            // 0) is tinted, and so is the one at column 3, row 4 (3 + 4 = 7).
            if (((x / 160) + (y / 120)) % 7 == 0) r += 50, g -= 30;  // hard-edged shapes
            // The noise runs from -6 to +6. The same value is added to all three channels, like
            // grain in brightness.
            const int noise = int(Next(seed) % 13) - 6;
            unsigned char* p = row.data() + std::size_t(x) * 3;
            p[0] = (unsigned char)std::clamp(int(r) + noise, 0, 255);
            p[1] = (unsigned char)std::clamp(int(g) + noise, 0, 255);
            p[2] = (unsigned char)std::clamp(int(b) + noise, 0, 255);
        }
        // Only one row is ever held: it is compressed and then overwritten for the next y.
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&c, &rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora-make-photos OUTDIR COUNT [WIDTH HEIGHT]\n");
        return 2;
    }
    const int count = std::stoi(argv[2]);
    // WIDTH and HEIGHT are used only when both are given. With WIDTH alone the size stays at 4000
    // × 3000.
    const int w = argc > 4 ? std::stoi(argv[3]) : 4000, h = argc > 4 ? std::stoi(argv[4]) : 3000;
    std::filesystem::create_directories(argv[1]);
    for (int i = 0; i < count; ++i) {
        char name[32];
        // The names are photo01.jpg, photo02.jpg and so on. From 100 on they simply grow a digit.
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        Photo(std::filesystem::path(argv[1]) / name, i, w, h);
    }
    return 0;
}
