// The floor of the batch benchmark: the least work the job needs. Decodes each JPEG with
// libjpeg-turbo, halves it with a 2 x 2 average and encodes it at quality 95 (libjpeg's
// defaults, 4:2:0). Usage: velmora-floor OUTDIR FILE...
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Buffers kept from one image to the next and never zero-filled: the floor should be the least
// work the job needs, not pay for fresh pages on every photo.
struct Buffers {
    std::unique_ptr<unsigned char[]> image, half;
    std::size_t imageSize = 0, halfSize = 0;
    unsigned char* Image(std::size_t n) {
        if (n > imageSize) image = std::make_unique_for_overwrite<unsigned char[]>(imageSize = n);
        return image.get();
    }
    unsigned char* Half(std::size_t n) {
        if (n > halfSize) half = std::make_unique_for_overwrite<unsigned char[]>(halfSize = n);
        return half.get();
    }
};

bool Halve(const char* input, const std::filesystem::path& output, Buffers& buffers) {
    std::FILE* in = std::fopen(input, "rb");
    if (!in) return false;
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    const unsigned w = d.output_width, h = d.output_height;
    unsigned char* image = buffers.Image(std::size_t(w) * h * 3);
    while (d.output_scanline < h) {
        JSAMPROW rows[16];
        const unsigned n = std::min(16u, h - d.output_scanline);
        for (unsigned i = 0; i < n; ++i) rows[i] = image + std::size_t(d.output_scanline + i) * w * 3;
        jpeg_read_scanlines(&d, rows, n);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(in);

    const unsigned hw = w / 2, hh = h / 2;
    unsigned char* half = buffers.Half(std::size_t(hw) * hh * 3);
    for (unsigned y = 0; y < hh; ++y) {
        const unsigned char* a = image + std::size_t(2 * y) * w * 3;
        const unsigned char* b = a + std::size_t(w) * 3;
        unsigned char* o = half + std::size_t(y) * hw * 3;
        for (unsigned x = 0; x < hw; ++x, a += 6, b += 6, o += 3) {
            o[0] = static_cast<unsigned char>((a[0] + a[3] + b[0] + b[3] + 2) >> 2);
            o[1] = static_cast<unsigned char>((a[1] + a[4] + b[1] + b[4] + 2) >> 2);
            o[2] = static_cast<unsigned char>((a[2] + a[5] + b[2] + b[5] + 2) >> 2);
        }
    }

    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out) return false;
    jpeg_compress_struct c;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = hw;
    c.image_height = hh;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < hh) {
        JSAMPROW row = half + std::size_t(c.next_scanline) * hw * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora-floor OUTDIR FILE...\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    int failed = 0;
    Buffers buffers;
    for (int i = 2; i < argc; ++i)
        if (!Halve(argv[i], outDir / std::filesystem::path(argv[i]).filename(), buffers)) ++failed;
    return failed ? 1 : 0;
}
