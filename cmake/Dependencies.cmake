# Third-party libraries, all from the system's packages (deps/debian-packages.txt). The minimum
# versions are those of the newest calls the code makes: libtiff 4.5 (open options with a memory
# cap and per-handle error handlers), OpenJPEG 2.5 (strict decoding mode), libjpeg-turbo 2.0 (ICC
# profile read and write), libwebp 0.5 (WebPFree), HarfBuzz 0.9.28 (hb_ot_font_set_funcs).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(JPEG REQUIRED)
# FindJPEG reports the libjpeg interface level (62, 80), not libjpeg-turbo's release.
pkg_check_modules(JPEG_TURBO REQUIRED libjpeg>=2.0)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(TIFF 4.5 REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2>=2.5)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp>=0.5)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz>=0.9.28)
if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
