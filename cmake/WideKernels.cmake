# velmora_wide_kernels(TARGET target AVX512 files... AVX2 files...): adds the wide kernel files of
# src/imaging to `target`, each compiled for its own instruction set (src/imaging/WideKernels.h);
# only on x86-64, where the code calls them.
function(velmora_wide_kernels)
  cmake_parse_arguments(K "" "TARGET" "AVX512;AVX2" ${ARGN})
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    return()
  endif()
  list(TRANSFORM K_AVX512 PREPEND ${CMAKE_SOURCE_DIR}/src/imaging/)
  list(TRANSFORM K_AVX2 PREPEND ${CMAKE_SOURCE_DIR}/src/imaging/)
  target_sources(${K_TARGET} PRIVATE ${K_AVX512} ${K_AVX2})
  set_source_files_properties(${K_AVX512} PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl;-mavx512vbmi")
  set_source_files_properties(${K_AVX2} PROPERTIES COMPILE_OPTIONS "-mavx2")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's intrinsics seed some results with "undefined" vectors and then warn about them.
    set_property(SOURCE ${K_AVX512} ${K_AVX2} APPEND PROPERTY COMPILE_OPTIONS -Wno-maybe-uninitialized)
  endif()
endfunction()
