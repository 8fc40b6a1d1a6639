# Qt 6 for the desktop program: Widgets for the windows, PrintSupport for the print dialog,
# Test for the window tests. The core and velmora-cli never see Qt.
set(_velmora_qt_components Widgets PrintSupport)
if(VELMORA_TESTS)
  list(APPEND _velmora_qt_components Test)
endif()
find_package(Qt6 6.2 REQUIRED COMPONENTS ${_velmora_qt_components})

# velmora_add_qt_test(NAME name SOURCES ... LIBS ... [TIMEOUT seconds]): one Qt Test program run
# as one CTest case on the offscreen platform, so it needs no display.
function(velmora_add_qt_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test velmora_options)
  target_compile_definitions(${T_NAME} PRIVATE
    VELMORA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/app/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
