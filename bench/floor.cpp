// The floor of the batch benchmark: the least work the job needs. Decodes each JPEG with
// libjpeg-turbo, halves it with a 2 x 2 average and encodes it at quality 95 (libjpeg's
// defaults, 4:2:0). Usage: velmora-floor OUTDIR FILE...
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

bool Halve(const char* input, const std::filesystem::path& output) {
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
    std::vector<unsigned char> image(std::size_t(w) * h * 3);
    while (d.output_scanline < h) {
        JSAMPROW row = image.data() + std::size_t(d.output_scanline) * w * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(in);

    const unsigned hw = w / 2, hh = h / 2;
    std::vector<unsigned char> half(std::size_t(hw) * hh * 3);
    for (unsigned y = 0; y < hh; ++y) {
        const unsigned char* r0 = image.data() + std::size_t(2 * y) * w * 3;
        const unsigned char* r1 = r0 + std::size_t(w) * 3;
        unsigned char* o = half.data() + std::size_t(y) * hw * 3;
        for (unsigned x = 0; x < hw * 3; x += 3) {
            const unsigned s = (x / 3) * 6;
            for (unsigned c = 0; c < 3; ++c)
                o[x + c] = static_cast<unsigned char>((r0[s + c] + r0[s + 3 + c] + r1[s + c] + r1[s + 3 + c] + 2) / 4);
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
        JSAMPROW row = half.data() + std::size_t(c.next_scanline) * hw * 3;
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
    for (int i = 2; i < argc; ++i)
        if (!Halve(argv[i], outDir / std::filesystem::path(argv[i]).filename())) ++failed;
    return failed ? 1 : 0;
}
