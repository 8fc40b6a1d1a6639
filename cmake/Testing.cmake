include(GoogleTest)

# velmora_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest program, each test its own CTest case.
function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main velmora_options)
  target_compile_definitions(${T_NAME} PRIVATE
    VELMORA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    VELMORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
